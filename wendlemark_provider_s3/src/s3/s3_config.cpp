/*
 * Builds the settings for one bucket from an account's text fields, checks them, and derives the
 * URL, Host header and key prefix used for requests. fromFields() converts the text and fills in
 * defaults but leaves most field rules to validate(). That check has to come before the derived
 * strings are used, since baseUrl() and hostHeader() paste the endpoint in as it stands.
 * validate() stops at the first field that breaks a rule, from the endpoint down to the secret
 * key.
 */
#include "s3/s3_config.h"

#include <string_view>

#include "provider/provider_fields.h"
#include "provider/remote_prefix.h"
#include "s3/s3_fields.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

// Taking an unsigned char keeps UTF-8 bytes from 0x80 up out of the blanks; as negative chars they
// would pass the <= 0x20 test.
bool isControlOrBlank(unsigned char c) {
    return c <= 0x20 || c == 0x7f;
}

bool hasControlOrBlank(std::string_view s) {
    for (const char c : s) {
        if (isControlOrBlank(static_cast<unsigned char>(c)))
            return true;
    }
    return false;
}

// A host name, an IPv4 address or a bracketed IPv6 address: nothing that
// could carry a scheme, user information, port, path, query or fragment into
// the URL.
bool isPlainHost(std::string_view host) {
    if (host.empty() || hasControlOrBlank(host))
        return false;
    if (host.front() == '[') {
        // At least one character must stand between the brackets, so "[]" fails; "[::1]" leaves
        // "::1" to check.
        if (host.size() < 3 || host.back() != ']')
            return false;
        for (const char c : host.substr(1, host.size() - 2)) {
            const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
                            (c >= 'A' && c <= 'F') || c == ':' || c == '.';
            if (!ok)
                return false;
        }
        return true;
    }
    // ":" is not in this set, so "store:9000" and an unbracketed "::1" are both refused.
    for (const char c : host) {
        const auto u = static_cast<unsigned char>(c);
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                        (c >= 'A' && c <= 'Z') || c == '-' || c == '.' || c == '_' || u >= 0x80;
        if (!ok)
            return false;
    }
    return true;
}

int defaultPort(bool useSsl) {
    return useSsl ? 443 : 80;
}

}  // namespace

void S3Config::validate() const {
    if (!isPlainHost(endpoint)) {
        throw ArgumentError("Must be a host name or address without scheme, port or path",
                            "endpoint", endpoint);
    }
    if (port && (*port < 1 || *port > 65535)) {
        throw ArgumentError(std::string(kPortRangeMessage), "port", *port);
    }
    // The region and the access key are parts of the credential scope, which
    // "/", "," and blanks would break apart.
    if (region.empty() || hasControlOrBlank(region) ||
        region.find_first_of("/,") != std::string::npos) {
        throw ArgumentError("Must be a region name such as us-east-1", "region", region);
    }
    if (bucket.empty() || hasControlOrBlank(bucket) || bucket.find('/') != std::string::npos) {
        throw ArgumentError("Must be a bucket name without \"/\" or blanks", "bucket", bucket);
    }
    if (accessKey.empty() || hasControlOrBlank(accessKey) ||
        accessKey.find_first_of("/,") != std::string::npos) {
        throw ArgumentError("The access key is empty or contains blanks, \"/\" or \",\"");
    }
    // Tested only for emptiness: Signature Version 4 uses the secret as HMAC key material and does
    // not send it, so "/" does no harm here.
    if (secretKey.empty())
        throw ArgumentError("The secret key is empty");
}

S3Config S3Config::fromFields(const FieldLookup& value, std::string_view remotePrefix) {
    S3Config config;
    config.endpoint = value(s3_fields::kEndpoint);
    config.port = portOf(value(s3_fields::kPort));  // throw ArgumentError
    config.useSsl = value(s3_fields::kUseSsl) != "false";
    const std::string region = value(s3_fields::kRegion);
    config.region = region.empty() ? "us-east-1" : region;
    config.accessKey = value(s3_fields::kAccessKey);
    config.secretKey = value(s3_fields::kSecretKey);
    config.bucket = value(s3_fields::kBucket);
    config.folderPrefix = normalizeRemotePrefix(remotePrefix);
    return config;
}

std::string S3Config::keyPrefix() const {
    // Normalised again because folderPrefix is a public field that need not come from
    // fromFields(). The closing "/" keeps folder docs from also matching docs-old/a.txt.
    const std::string prefix = normalizeRemotePrefix(folderPrefix);
    return prefix.empty() ? std::string() : prefix + "/";
}

std::string S3Config::baseUrl() const {
    std::string url = useSsl ? "https://" : "http://";
    url += endpoint;
    if (port)
        url += ":" + std::to_string(*port);
    return url;
}

std::string S3Config::hostHeader() const {
    if (!port || *port == defaultPort(useSsl))
        return endpoint;
    return endpoint + ":" + std::to_string(*port);
}

}  // namespace wendlemark
