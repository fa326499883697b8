#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wendlemark {

// One <Contents> entry of a listing, as the store wrote it.
struct ListedObject {
    std::optional<std::string> key;  // exactly as listed, blanks included
    std::optional<std::int64_t> size;
    std::optional<std::int64_t> lastModifiedMs;
    std::optional<std::string> etag;  // raw, quotes included
};

// One page of a ListObjects (version 1) reply.
struct ListBucketResult {
    std::vector<ListedObject> contents;
    // <IsTruncated> is "true" in any case.
    bool isTruncated = false;
    std::optional<std::string> nextMarker;
    // The length of the reply the page was read from (not part of the document).
    std::size_t replyBytes = 0;

    // Reads a ListBucketResult document. Throws FormatError for a document
    // that is not well-formed, not a ListBucketResult, or has a <Size> that is
    // not a number.
    static ListBucketResult parse(std::string_view xml, std::string_view charset = {});

    // The marker that asks for the page after this one: NextMarker, or the
    // last key of the page when the reply has none; absent when the listing
    // is complete. Throws FormatError for a truncated page that gives neither.
    std::optional<std::string> markerOfNextPage() const;
};

// Milliseconds since the epoch of an ISO-8601 time such as
// 2009-10-12T17:50:30.000Z (fractions beyond milliseconds dropped, a zone
// offset applied, none meaning UTC); absent when the text is not one.
std::optional<std::int64_t> parseS3TimeMs(std::string_view text);

}  // namespace wendlemark
