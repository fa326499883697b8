/*
 * Turns the XML reply of an S3 listing into plain values and works out where the next page starts.
 * `parse` checks the root, then reads the page's fields and its entries. `markerOfNextPage` relies
 * on `parse` keeping an absent value distinct from an empty one.
 */
#include "s3/list_bucket_result.h"

#include <charconv>

#include "util/errors.h"
#include "util/iso8601.h"
#include "util/text.h"
#include "xml/xml_document.h"

namespace wendlemark {
namespace {

// The text of the first direct child of that name.
std::optional<std::string> childText(const XmlElement& element, std::string_view name) {
    // Looks at direct children only, so a field of the same name deeper down isn't picked up. A
    // missing element gives nullopt, an empty one an empty string.
    const auto children = element.children(name);
    if (children.empty())
        return std::nullopt;
    return children.front().text();
}

}  // namespace

ListBucketResult ListBucketResult::parse(std::string_view xml, std::string_view charset) {
    const XmlDocument doc = XmlDocument::parse(xml, charset);
    const XmlElement root = doc.root();
    if (root.localName() != "ListBucketResult") {
        throw FormatError("The S3 listing reply is a <" + std::string(root.localName()) +
                          ">, not a <ListBucketResult>");
    }
    ListBucketResult result;
    if (const auto truncated = childText(root, "IsTruncated")) {
        result.isTruncated = equalsIgnoringAsciiCase(trimmed(*truncated, blanks::kXml), "true");
    }
    // An empty marker counts as none, which lets `markerOfNextPage` fall back to the last key.
    if (const auto next = childText(root, "NextMarker"); next && !next->empty()) {
        result.nextMarker = *next;
    }
    for (const XmlElement& contents : root.children("Contents")) {
        ListedObject object;
        object.key = childText(contents, "Key");
        if (const auto size = childText(contents, "Size")) {
            const std::string_view digits = trimmed(*size, blanks::kXml);
            std::int64_t value = 0;
            const auto [end, ec] =
                std::from_chars(digits.data(), digits.data() + digits.size(), value);
            // The number must fill the whole text: `12x` stops early, and an empty or overflowing
            // value sets `ec`.
            if (ec != std::errc() || end != digits.data() + digits.size() || value < 0) {
                throw FormatError("The S3 listing gives an invalid <Size>: " + std::string(digits));
            }
            object.size = value;
        }
        if (const auto modified = childText(contents, "LastModified")) {
            // An unreadable time leaves the field absent, whereas a bad size fails the page.
            object.lastModifiedMs = parseS3TimeMs(trimmed(*modified, blanks::kXml));
        }
        if (const auto etag = childText(contents, "ETag")) {
            object.etag = std::string(trimmed(*etag, blanks::kXml));
        }
        result.contents.push_back(std::move(object));
    }
    return result;
}

std::optional<std::string> ListBucketResult::markerOfNextPage() const {
    if (!isTruncated)
        return std::nullopt;
    if (nextMarker)
        return nextMarker;
    // Searches backwards past entries whose key is missing or empty.
    for (auto it = contents.rbegin(); it != contents.rend(); ++it) {
        if (it->key && !it->key->empty())
            return it->key;
    }
    throw FormatError("The S3 listing is truncated but names no marker for the next page");
}

std::optional<std::int64_t> parseS3TimeMs(std::string_view s) {
    // Object stores write UTC; a time without a zone is read as UTC too.
    return parseIso8601Ms(s, UnzonedTime::utc);
}

}  // namespace wendlemark
