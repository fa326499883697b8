#pragma once

#include <string>

#include "util/errors.h"

namespace wendlemark {

// A request that the HTTP client could not carry out for a reason other than
// the network (an unusable URL, a TLS certificate that fails verification, a
// request body that ended early). Network failures are SocketError.
// Text form: "Exception: " + message.
class HttpClientError : public Exception {
public:
    explicit HttpClientError(const std::string& message) : Exception(message) {}
};

}  // namespace wendlemark
