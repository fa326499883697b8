#pragma once

#include <string>

#include "http/http_status_error.h"

namespace wendlemark {

// An error reply of the object store.
//
// Text form: "Exception: S3 " + method + " " + resource + " failed with " +
// status, then " " + the reply's error code and ": " + its message when the
// reply carries them. The resource is the bucket, or bucket/key for an
// object. Example:
//   Exception: S3 GET docs/a.txt failed with 404 NoSuchKey: The specified key does not exist.
// Nothing of the request's signature or credentials is ever part of it.
class S3Exception : public HttpStatusError {
public:
    S3Exception(std::string method, std::string resource, int statusCode, std::string code,
                std::string s3Message);

    // The reply's <Code>, "" when it had none (a HEAD reply, a proxy's page).
    const std::string& code() const noexcept { return code_; }
    const std::string& s3Message() const noexcept { return s3Message_; }

private:
    static std::string compose(const std::string& method, const std::string& resource,
                               int statusCode, const std::string& code,
                               const std::string& s3Message);

    std::string code_;
    std::string s3Message_;
};

}  // namespace wendlemark
