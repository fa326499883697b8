#include "webdav/webdav_config.h"

namespace wendlemark {

std::string normalizeFolderPrefix(std::string_view prefix) {
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!prefix.empty() && blank(prefix.front()))
        prefix.remove_prefix(1);
    while (!prefix.empty() && blank(prefix.back()))
        prefix.remove_suffix(1);
    std::string out;
    std::size_t start = 0;
    while (start <= prefix.size()) {
        const std::size_t slash = prefix.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? prefix.size() : slash;
        if (end > start) {
            if (!out.empty())
                out += '/';
            out += prefix.substr(start, end - start);
        }
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    return out;
}

WebDavConfig WebDavConfig::create(std::string_view baseUrl, std::string username,
                                  std::string password, std::string_view remotePrefix) {
    return WebDavConfig{Url::parse(baseUrl), std::move(username), std::move(password),
                        normalizeFolderPrefix(remotePrefix)};
}

}  // namespace wendlemark
