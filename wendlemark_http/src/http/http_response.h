#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/http_request.h"

namespace wendlemark {

struct HttpResponse {
    long status = 0;
    // The headers of the final response (interim 1xx responses are dropped),
    // names as the server wrote them.
    std::vector<HttpHeader> headers;
    // The body when it was not streamed to the request's sink.
    std::string body;
    // Whether the body went to the request's sink.
    bool streamed = false;

    // The first header of that name, compared without regard to case.
    std::optional<std::string> header(std::string_view name) const;
    // The charset parameter of the content type, unquoted and lower-cased; ""
    // when the reply names none.
    std::string charset() const;
};

// The charset parameter of a Content-Type value (text/xml; charset="utf-8"),
// unquoted and lower-cased; "" when there is none.
std::string charsetOfContentType(std::string_view contentType);

}  // namespace wendlemark
