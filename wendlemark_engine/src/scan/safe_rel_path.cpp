/*
 * Tests a relative path by walking its "/"-separated segments and refusing the first bad one.
 */
#include "scan/safe_rel_path.h"

namespace wendlemark {

bool isSafeRelPath(std::string_view relPath) noexcept {
    if (relPath.empty() || relPath.front() == '/')
        return false;
    if (relPath.find('\\') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = relPath.find('/', start);
        // For the last segment slash is npos, and the huge count that results is clamped by substr
        // to the rest of the path.
        const std::string_view segment = relPath.substr(start, slash - start);
        if (segment.empty() || segment == "." || segment == "..")
            return false;
        if (slash == std::string_view::npos)
            return true;
        start = slash + 1;
    }
}

}  // namespace wendlemark
