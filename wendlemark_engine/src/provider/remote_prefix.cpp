#include "provider/remote_prefix.h"

#include "util/text.h"

namespace wendlemark {

std::string normalizeRemotePrefix(std::string_view prefix) {
    prefix = trimmed(prefix, blanks::kAscii);
    std::string out;
    std::size_t start = 0;
    while (start <= prefix.size()) {
        const std::size_t slash = prefix.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? prefix.size() : slash;
        if (end > start) {
            if (!out.empty()) out += '/';
            out += prefix.substr(start, end - start);
        }
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return out;
}

}  // namespace wendlemark
