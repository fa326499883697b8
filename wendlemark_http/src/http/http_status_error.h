// The one vocabulary of the HTTP-based providers for a reply whose status
// the request did not expect, and for which of those are worth another
// attempt.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "util/errors.h"

namespace wendlemark {

// A request that the server answered with an unexpected status.
// Text form: "Exception: HTTP <method> <resource> failed with <status>".
// The providers' own kinds (WebDavException, S3Exception) keep the text
// forms their formats define and share everything else.
class HttpStatusError : public Exception {
public:
    HttpStatusError(std::string method, int statusCode, std::string resource);

    // "GET", "PUT", "PROPFIND", ...
    const std::string& method() const noexcept { return method_; }
    int statusCode() const noexcept { return statusCode_; }
    // What the request was about, as the provider names it to the user (a
    // relative path, a bucket and key); never a URL with credentials.
    const std::string& resource() const noexcept { return resource_; }

    // authentication for 401, permission for 403, notFound for 404 and 410,
    // conflict for 409, 412 and 423, network for 408; other for the rest.
    FailureCategory category() const noexcept override;

protected:
    HttpStatusError(std::string text, std::string message, std::string method, int statusCode,
                    std::string resource);

private:
    std::string method_;
    int statusCode_;
    std::string resource_;
};

// One row of a provider's table of statuses that another attempt may
// overcome: every status from `first` to `last`, and why.
struct RetryableStatus {
    int first;
    int last;
    std::string_view reason;
};

// Whether the table holds the status.
bool isRetryableStatus(std::span<const RetryableStatus> table, int statusCode) noexcept;

}  // namespace wendlemark
