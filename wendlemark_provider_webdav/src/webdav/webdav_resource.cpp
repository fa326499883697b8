#include "webdav/webdav_resource.h"

#include <charconv>

#include "http/etag.h"
#include "http/http_date.h"
#include "util/iso8601.h"
#include "util/text.h"
#include "xml/xml_document.h"

namespace wendlemark {
namespace {

std::optional<std::int64_t> parseSize(std::string_view text) {
    text = trimmed(text, blanks::kXml);
    if (text.empty())
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

std::optional<std::string> firstText(const XmlElement& element, std::string_view localName) {
    const auto found = element.firstDescendant(localName);
    if (!found)
        return std::nullopt;
    return found->text();
}

}  // namespace

std::optional<std::int64_t> parseWebDavDate(std::string_view text) {
    text = trimmed(text, blanks::kXml);
    if (text.empty())
        return std::nullopt;
    if (const auto ms = parseHttpDateMs(text))
        return ms;
    return parseIso8601Ms(text, UnzonedTime::local);
}

std::vector<WebDavResource> parseMultistatus(std::string_view body, std::string_view charset) {
    const XmlDocument doc = XmlDocument::parse(body, charset);
    const XmlElement root = doc.root();
    std::vector<WebDavResource> out;
    for (const XmlElement& response : root.descendants("response")) {
        WebDavResource r;
        if (const auto href = firstText(response, "href"))
            r.href = std::string(trimmed(*href, blanks::kXml));
        r.isCollection = response.firstDescendant("collection").has_value();
        if (const auto size = firstText(response, "getcontentlength"))
            r.size = parseSize(*size);
        if (const auto modified = firstText(response, "getlastmodified")) {
            r.lastModifiedMs = parseWebDavDate(*modified);
        }
        std::optional<std::string> etag;
        if (const auto tag = firstText(response, "getetag"))
            etag = cleanEtag(*tag);
        r.etag = etag ? *etag
                      : std::to_string(r.size.value_or(0)) + ":" +
                            std::to_string(r.lastModifiedMs.value_or(0));
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace wendlemark
