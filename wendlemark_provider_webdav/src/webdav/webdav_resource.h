#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wendlemark {

// One `response` element of a multistatus reply.
struct WebDavResource {
    // The trimmed text of its first `href`; "" when it has none.
    std::string href;
    // Whether a `collection` element lies anywhere inside it.
    bool isCollection = false;
    // Its first `getcontentlength` as a non-negative decimal integer.
    std::optional<std::int64_t> size;
    // Its first `getlastmodified`, in milliseconds since the epoch.
    std::optional<std::int64_t> lastModifiedMs;
    // The cleaned entity tag of its first `getetag`; without one, the size
    // (or 0), ":" and the modification time in milliseconds (or 0), so that a
    // server without entity tags still gives a token that changes with the file.
    std::string etag;
    // The status a server gave instead of the resource's type: a response
    // whose own status is not 2xx, or whose `resourcetype` stands in a
    // `propstat` that is not 2xx. Such a resource may be a folder or a file,
    // so a listing cannot take it for either.
    std::optional<int> unreadableStatus;
};

class XmlStream;

// A multistatus body read as it arrives: each `response` element goes to the
// sink as soon as it ends (in document order), so that nothing but the
// resources themselves is kept. Elements are matched as by parseMultistatus.
class MultistatusReader {
public:
    using Sink = std::function<void(WebDavResource&&)>;

    // `charset` as for parseMultistatus. A reply of more than `maxResources`
    // responses fails (FormatError), so that a caller that keeps them until
    // the reply is whole keeps a bounded number.
    MultistatusReader(std::string_view charset, Sink sink,
                      std::size_t maxResources = std::numeric_limits<std::size_t>::max());
    ~MultistatusReader();
    MultistatusReader(const MultistatusReader&) = delete;
    MultistatusReader& operator=(const MultistatusReader&) = delete;

    // Throw FormatError for a body that is not well-formed XML or not valid in
    // its charset (finish() also for one that ended early, before its root
    // element closed), and what the sink throws. Resources already handed to
    // the sink belong to a reply that is whole only once finish() returns.
    void feed(const char* data, std::size_t size);
    void finish();

private:
    class Handler;
    std::unique_ptr<Handler> handler_;
    std::unique_ptr<XmlStream> stream_;
};

// The `response` elements of a multistatus body in document order. Elements
// are matched by local name in any namespace. `charset` is the one the reply's
// content type names ("" for none: the document's own declaration, else UTF-8).
// Throws FormatError for a body that is not well-formed XML or not valid in
// its charset.
std::vector<WebDavResource> parseMultistatus(std::string_view body, std::string_view charset);

// The token of a resource without an entity tag (see WebDavResource::etag).
std::string tokenWithoutEtag(std::optional<std::int64_t> size,
                             std::optional<std::int64_t> lastModifiedMs);

// A getlastmodified text: an HTTP-date, else an ISO-8601 date and time (local
// time without a zone designator); none when empty or neither. A bad date
// never fails a listing.
std::optional<std::int64_t> parseWebDavDate(std::string_view text);

}  // namespace wendlemark
