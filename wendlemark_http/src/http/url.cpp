#include "http/url.h"

#include <memory>

#include "http/curl_library.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

struct CurlUrlDeleter {
    void operator()(CURLU* h) const { curl::library().url_cleanup(h); }
};
using CurlUrlHandle = std::unique_ptr<CURLU, CurlUrlDeleter>;

std::optional<std::string> part(CURLU* h, CURLUPart which) {
    char* value = nullptr;
    if (curl::library().url_get(h, which, &value, 0) != CURLUE_OK || value == nullptr)
        return std::nullopt;
    std::string out(value);
    curl::library().free(value);
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

Url Url::parse(std::string_view text) {
    CurlUrlHandle h(curl::library().url());
    if (!h)
        throw FormatError("Invalid URL: out of memory");
    const std::string copy(text);
    const CURLUcode rc = curl::library().url_set(h.get(), CURLUPART_URL, copy.c_str(), 0);
    if (rc != CURLUE_OK)
        throw FormatError(std::string("Invalid URL: ") + curl::library().url_strerror(rc));

    Url url;
    url.scheme_ = part(h.get(), CURLUPART_SCHEME).value_or("");
    if (url.scheme_ != "http" && url.scheme_ != "https") {
        throw FormatError("Invalid URL: the scheme must be http or https");
    }
    url.host_ = part(h.get(), CURLUPART_HOST).value_or("");
    if (url.host_.empty())
        throw FormatError("Invalid URL: no host");
    url.port_ = part(h.get(), CURLUPART_PORT);
    url.path_ = part(h.get(), CURLUPART_PATH).value_or("/");
    if (url.path_.empty() || url.path_.front() != '/')
        url.path_.insert(url.path_.begin(), '/');
    url.query_ = part(h.get(), CURLUPART_QUERY);
    return url;
}

std::string Url::withPath(std::string_view encodedPath) const {
    std::string out = scheme_ + "://" + host_;
    if (port_)
        out += ":" + *port_;
    out += encodedPath;
    if (query_)
        out += "?" + *query_;
    return out;
}

std::string percentEncodeSegment(std::string_view segment) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(segment.size());
    for (const char ch : segment) {
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0f]);
        }
    }
    return out;
}

std::string percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

std::string redactedUrl(std::string_view url) {
    CurlUrlHandle h(curl::library().url());
    const std::string copy(url);
    if (!h || curl::library().url_set(h.get(), CURLUPART_URL, copy.c_str(), 0) != CURLUE_OK)
        return "<URL>";
    const auto scheme = part(h.get(), CURLUPART_SCHEME);
    const auto host = part(h.get(), CURLUPART_HOST);
    if (!scheme || !host)
        return "<URL>";
    std::string out = *scheme + "://" + *host;
    if (const auto port = part(h.get(), CURLUPART_PORT))
        out += ":" + *port;
    out += part(h.get(), CURLUPART_PATH).value_or("/");
    return out;
}

}  // namespace wendlemark
