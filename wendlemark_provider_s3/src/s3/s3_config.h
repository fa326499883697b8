#pragma once

#include <optional>
#include <string>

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

    // folderPrefix followed by "/", or "" for the bucket root.
    std::string keyPrefix() const;
    // "http(s)://endpoint[:port]" (the port only when one is given).
    std::string baseUrl() const;
    // The Host header: the endpoint, with ":port" unless the port is the
    // scheme's default.
    std::string hostHeader() const;
};


}  // namespace wendlemark
