#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wendlemark {

struct HttpHeader {
    std::string name;
    std::string value;
};

// A request body of known length that the client pulls while it sends, so a
// large file is never held in memory. The length is declared up front
// (Content-Length), never sent chunked.
class HttpBody {
public:
    virtual ~HttpBody() = default;
    virtual std::int64_t size() const = 0;
    // Fills up to `capacity` bytes and returns how many were written. Returning
    // 0 before size() bytes were delivered fails the request. May throw; the
    // request then fails with that error.
    virtual std::size_t read(char* buffer, std::size_t capacity) = 0;
};

// A body held in memory (small documents: XML requests, markers).
class StringBody final : public HttpBody {
public:
    explicit StringBody(std::string content) : content_(std::move(content)) {}
    std::int64_t size() const override { return static_cast<std::int64_t>(content_.size()); }
    std::size_t read(char* buffer, std::size_t capacity) override;

private:
    std::string content_;
    std::size_t offset_ = 0;
};

// Receives a response body in order, chunk by chunk. May throw; the transfer
// is then aborted and perform() rethrows that error.
using HttpSink = std::function<void(const char* data, std::size_t size)>;

struct HttpRequest {
    // Any method; "GET" and "HEAD" are sent as such, others as given.
    std::string method = "GET";
    // Absolute http(s) URL, percent-encoded, without user information.
    std::string url;
    std::vector<HttpHeader> headers;
    // Absent for requests without a body. Read from the start for this request.
    std::shared_ptr<HttpBody> body;
    // When set, the response body streams into it, but only for a status for
    // which streamStatus answers true (by default 200 to 299); the status is
    // known before the first byte arrives. Any other body is kept in
    // HttpResponse::body up to kMaxErrorBody bytes and otherwise dropped.
    HttpSink sink;
    std::function<bool(long status)> streamStatus;
    // Called once before the first byte of a streamed body goes to the sink
    // (never for an empty body), with the final status and headers. May
    // throw, as the sink may.
    std::function<void(long status, const std::vector<HttpHeader>& headers)> streamStart;
    // Without a sink the whole body is kept in HttpResponse::body; a longer one
    // fails the request.
    std::size_t maxBufferedBody = 256u << 20;
    // Send the URL's path exactly as given: by default curl removes "." and
    // ".." segments first, which changes a signed path (S3 keys may hold them).
    bool pathAsIs = false;

    static constexpr std::size_t kMaxErrorBody = 64u << 10;
};

// The value of an "authorization" header for HTTP Basic authentication
// (RFC 7617): "Basic " and the Base64 text of the UTF-8 bytes user:password.
std::string basicAuthorization(std::string_view user, std::string_view password);

}  // namespace wendlemark
