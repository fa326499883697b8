// The field ids of an SFTP account: the keys of its settings and keychain
// values, of the account form and of a provider specification.
#pragma once

#include <string_view>

namespace wendlemark::sftp_fields {
inline constexpr std::string_view kHost = "host";
inline constexpr std::string_view kPort = "port";
inline constexpr std::string_view kUsername = "username";
inline constexpr std::string_view kBasePath = "basePath";
inline constexpr std::string_view kPassword = "password";                          // secret
inline constexpr std::string_view kPrivateKey = "privateKey";                      // secret
inline constexpr std::string_view kPrivateKeyPassphrase = "privateKeyPassphrase";  // secret
}  // namespace wendlemark::sftp_fields
