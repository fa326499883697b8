/*
 * Brings remote folder paths into one form by splitting them into non-empty segments and joining
 * these again.
 */
#include "provider/remote_prefix.h"

#include "util/text.h"

namespace wendlemark {

std::string normalizeRemotePrefix(std::string_view prefix) {
    return joinSegments(nonEmptySegments(trimmed(prefix, blanks::kAscii)));
}

std::vector<std::string_view> nonEmptySegments(std::string_view path) {
    // The segments are views into path's characters, so that text must outlive them.
    std::vector<std::string_view> out;
    std::size_t start = 0;
    // With "a/" start reaches 2, the size; find() then gives npos, nothing is added and the loop
    // ends.
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        if (end > start)
            out.push_back(path.substr(start, end - start));
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    return out;
}

std::string joinSegments(const std::vector<std::string_view>& segments) {
    std::string out;
    for (const std::string_view segment : segments) {
        if (!out.empty())
            out += '/';
        out += segment;
    }
    return out;
}

}  // namespace wendlemark
