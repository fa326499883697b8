#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/http_request.h"

namespace wendlemark {

// One request as Signature Version 4 sees it.
struct SigV4Request {
    std::string method;
    // The path as sent, already percent-encoded segment by segment
    // (encodeS3Path): S3 signs it as it is, without normalising dot segments
    // or doubled slashes.
    std::string canonicalUri = "/";
    // Query parameters, names and values not encoded; the signer sorts and
    // encodes them. A parameter without a value has the value "".
    std::vector<std::pair<std::string, std::string>> query;
    // Exactly the headers to sign, with the values that are sent. Headers
    // that the HTTP layer adds on its own (Content-Length, Expect, ...) are
    // left out: a signed header must be sent as it was signed.
    std::vector<HttpHeader> headers;
    // Lower-case hex SHA-256 of the body, or "UNSIGNED-PAYLOAD".
    std::string payloadHash;
};

// AWS Signature Version 4 (header form) with HMAC-SHA256 on OpenSSL.
//
// Holds the secret key and never hands it out: neither the canonical request,
// the string to sign nor the Authorization value contains it.
class SigV4Signer {
public:
    SigV4Signer(std::string accessKey, std::string secretKey, std::string region,
                std::string service = "s3");

    // The canonical request (method, URI, query, headers, signed header
    // names, payload hash on lines of their own).
    static std::string canonicalRequest(const SigV4Request& request);
    // Parameters sorted by encoded name, then value; names and values
    // RFC 3986-encoded; "name=" for an empty value.
    static std::string canonicalQuery(
        const std::vector<std::pair<std::string, std::string>>& query);
    // The lower-case header names, sorted and joined with ";".
    static std::string signedHeaders(const std::vector<HttpHeader>& headers);

    // "<date>/<region>/<service>/aws4_request" for an amzDate of
    // "YYYYMMDDTHHMMSSZ".
    std::string scope(std::string_view amzDate) const;
    std::string stringToSign(std::string_view amzDate, std::string_view canonicalRequest) const;
    // The hex signature of a string to sign.
    std::string signature(std::string_view amzDate, std::string_view stringToSign) const;
    // The value of the Authorization header.
    std::string authorization(const SigV4Request& request, std::string_view amzDate) const;

    const std::string& accessKey() const noexcept { return accessKey_; }

    // "YYYYMMDDTHHMMSSZ" in UTC.
    static std::string amzDate(std::chrono::system_clock::time_point time);

private:
    std::string accessKey_;
    std::string secretKey_;
    std::string region_;
    std::string service_;
};

// The payload hash of an empty body.
inline constexpr std::string_view kEmptyPayloadHash =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
inline constexpr std::string_view kUnsignedPayload = "UNSIGNED-PAYLOAD";

// Lower-case hex SHA-256 of the bytes.
std::string sha256Hex(std::string_view bytes);

// "/" followed by the path's segments, each RFC 3986-encoded (every byte but
// letters, digits and "-._~" as %XX), the "/" between them kept.
std::string encodeS3Path(std::string_view path);

}  // namespace wendlemark
