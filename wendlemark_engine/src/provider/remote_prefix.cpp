#include "provider/remote_prefix.h"

namespace wendlemark {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

std::string normalizeRemotePrefix(std::string_view prefix) {
    while (!prefix.empty() && isBlank(prefix.front())) prefix.remove_prefix(1);
    while (!prefix.empty() && isBlank(prefix.back())) prefix.remove_suffix(1);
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
