#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "provider/provider_fields.h"

namespace wendlemark {

// Everything the S3 provider needs to reach one bucket.
struct S3Config {
    // Host name or address of the object store, without scheme, port or path;
    // an IPv6 address in brackets.
    std::string endpoint;
    // Absent: the protocol's default port (443 with TLS, 80 without).
    std::optional<int> port;
    bool useSsl = true;
    // The signing region.
    std::string region = "us-east-1";
    std::string accessKey;
    std::string secretKey;
    std::string bucket;
    // The pairing's remote folder inside the bucket: no leading, trailing or
    // doubled "/"; empty for the bucket root.
    std::string folderPrefix;

    // Throws ArgumentError naming the first unusable field. The texts never
    // repeat the access key or the secret key.
    void validate() const;

    // The configuration of an account's field values (s3_fields) and a
    // pairing's remote prefix: no port when the text holds no integer (the
    // protocol's default then), TLS unless useSsl is exactly "false", region
    // "us-east-1" when empty, the prefix normalised. Throws ArgumentError for
    // a port no port can be; validate() is the provider's.
    static S3Config fromFields(const FieldLookup& value, std::string_view remotePrefix);

    // folderPrefix followed by "/", or "" for the bucket root.
    std::string keyPrefix() const;
    // "http(s)://endpoint[:port]" (the port only when one is given).
    std::string baseUrl() const;
    // The Host header: the endpoint, with ":port" unless the port is the
    // scheme's default.
    std::string hostHeader() const;
};

}  // namespace wendlemark
