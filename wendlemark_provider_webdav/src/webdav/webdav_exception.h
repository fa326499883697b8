#pragma once

#include <string>
#include <string_view>

#include "http/http_status_error.h"

namespace wendlemark {

// Fixed texts of the WebDAV provider that other code matches on.
namespace webdav_texts {
// Path shown for the layout marker in a failed PUT.
inline constexpr std::string_view kFormatMarkerPath = "format marker";
// Path shown for the remote root itself.
inline constexpr std::string_view kRootPath = "<root>";
// Messages of the state errors of testConnection.
inline constexpr std::string_view kRejectedCredentials = "WebDAV rejected these credentials";
inline constexpr std::string_view kNoCollectionAt = "No WebDAV collection at ";
}  // namespace webdav_texts

// A request that the server answered with an unexpected status.
// Text form: "WebDAV <method> failed with <status> for <path>", where an empty
// path reads "<root>"; for example "WebDAV PUT failed with 507 for docs/a.txt".
// The resource is the relative path concerned, or "format marker".
class WebDavException : public HttpStatusError {
public:
    WebDavException(std::string method, int statusCode, std::string path);

    const std::string& path() const noexcept { return resource(); }
};

}  // namespace wendlemark
