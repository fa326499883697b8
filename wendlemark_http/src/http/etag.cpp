/*
 * Strips the HTTP decoration from entity tags in one pass over the text.
 */
#include "http/etag.h"

#include "util/text.h"

namespace wendlemark {

std::string etagWithoutQuotes(std::string_view tag) {
    std::string out;
    out.reserve(tag.size());
    for (const char c : tag) {
        if (c != '"')
            out.push_back(c);
    }
    return out;
}

std::optional<std::string> cleanEtag(std::string_view tag) {
    std::string out;
    out.reserve(tag.size());
    for (std::size_t i = 0; i < tag.size(); ++i) {
        if (tag[i] == '"')
            continue;
        // For W/"abc" this skips W here and the slash through the extra step, leaving abc.
        if (tag[i] == 'W' && i + 1 < tag.size() && tag[i + 1] == '/') {
            ++i;
            continue;
        }
        out.push_back(tag[i]);
    }
    // Trimming follows the removal, so blanks just inside the quotes go too.
    const std::string_view t = trimmed(out, blanks::kXml);
    if (t.empty())
        return std::nullopt;
    return std::string(t);
}

}  // namespace wendlemark
