#include "http/http_response.h"

#include "util/text.h"

namespace wendlemark {

std::optional<std::string> HttpResponse::header(std::string_view name) const {
    for (const auto& h : headers) {
        if (equalsIgnoringAsciiCase(h.name, name))
            return h.value;
    }
    return std::nullopt;
}

std::string HttpResponse::charset() const {
    const auto type = header("content-type");
    return type ? charsetOfContentType(*type) : std::string();
}

std::string charsetOfContentType(std::string_view contentType) {
    // Parameters follow the media type, separated by ";".
    std::size_t pos = contentType.find(';');
    while (pos != std::string_view::npos) {
        std::string_view rest = contentType.substr(pos + 1);
        const std::size_t end = rest.find(';');
        std::string_view param = trimmed(rest.substr(0, end), blanks::kHttp);
        const std::size_t eq = param.find('=');
        if (eq != std::string_view::npos &&
            equalsIgnoringAsciiCase(trimmed(param.substr(0, eq), blanks::kHttp), "charset")) {
            std::string_view value = trimmed(param.substr(eq + 1), blanks::kHttp);
            // A quoted-string value (Apache sends charset="utf-8").
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            return toLowerAscii(trimmed(value, blanks::kHttp));
        }
        pos = end == std::string_view::npos ? std::string_view::npos : pos + 1 + end;
    }
    return {};
}

}  // namespace wendlemark
