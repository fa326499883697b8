#include "http/http_response.h"

#include <cctype>

namespace wendlemark {
namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<std::string> HttpResponse::header(std::string_view name) const {
    for (const auto& h : headers) {
        if (equalsIgnoringCase(h.name, name))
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
        std::string_view param = trimmed(rest.substr(0, end));
        const std::size_t eq = param.find('=');
        if (eq != std::string_view::npos &&
            equalsIgnoringCase(trimmed(param.substr(0, eq)), "charset")) {
            std::string_view value = trimmed(param.substr(eq + 1));
            // A quoted-string value (Apache sends charset="utf-8").
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            std::string out(trimmed(value));
            for (auto& c : out)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return out;
        }
        pos = end == std::string_view::npos ? std::string_view::npos : pos + 1 + end;
    }
    return {};
}

}  // namespace wendlemark
