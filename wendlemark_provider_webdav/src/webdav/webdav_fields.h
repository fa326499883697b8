// The field ids of a WebDAV account: the keys of its settings and keychain
// values, of the account form and of a provider specification.
#pragma once

#include <string_view>

namespace wendlemark::webdav_fields {
inline constexpr std::string_view kBaseUrl = "baseUrl";
inline constexpr std::string_view kUsername = "username";
inline constexpr std::string_view kPassword = "password";  // secret
}  // namespace wendlemark::webdav_fields
