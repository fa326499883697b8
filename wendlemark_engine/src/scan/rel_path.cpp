/*
 * Checks relative paths segment by segment and joins them to a local root. Both functions work on
 * text alone and never consult the file system.
 */
#include "scan/rel_path.h"

namespace wendlemark {

bool isSafeRelPath(std::string_view relPath) noexcept {
    if (relPath.empty() || relPath.front() == '/')
        return false;
    if (relPath.size() > kMaxRelPathBytes)
        return false;
    // The explicit length 2 keeps the NUL in the search set; a plain literal would end before it.
    if (relPath.find_first_of(std::string_view("\\\0", 2)) != std::string_view::npos)
        return false;
    std::size_t start = 0;
    std::size_t folders = 0;
    for (;;) {
        const std::size_t slash = relPath.find('/', start);
        const std::string_view segment = relPath.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (segment.empty() || segment == "." || segment == "..")
            return false;
        if (slash == std::string_view::npos)
            return true;
        // Only segments followed by "/" count as folders, so the file name is free: "a/b/c.txt"
        // counts two.
        if (++folders > kMaxRelPathFolders)
            return false;
        start = slash + 1;
    }
}

std::string localPathFor(std::string_view root, std::string_view relPath) {
    std::string out(root);
    // A root that already ends in "/" gets no second one, and an empty root leaves the result
    // relative: "/" with "a//b" gives "/a/b".
    bool needSeparator = !out.empty() && out.back() != '/';
    std::size_t start = 0;
    while (start <= relPath.size()) {
        std::size_t slash = relPath.find('/', start);
        if (slash == std::string_view::npos)
            slash = relPath.size();
        if (slash > start) {
            if (needSeparator)
                out.push_back('/');
            out.append(relPath.substr(start, slash - start));
            needSeparator = true;
        }
        start = slash + 1;
    }
    return out;
}

}  // namespace wendlemark
