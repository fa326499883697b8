// The field ids of an S3 account: the keys of its settings and keychain
// values, of the account form and of a provider specification.
#pragma once

#include <string_view>

namespace wendlemark::s3_fields {
inline constexpr std::string_view kEndpoint = "endpoint";
inline constexpr std::string_view kPort = "port";
inline constexpr std::string_view kUseSsl = "useSsl";
inline constexpr std::string_view kRegion = "region";
inline constexpr std::string_view kBucket = "bucket";
inline constexpr std::string_view kAccessKey = "accessKey";  // secret
inline constexpr std::string_view kSecretKey = "secretKey";  // secret
}  // namespace wendlemark::s3_fields
