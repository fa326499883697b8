/*
 * Builds the Authorization header value for a request signed with Signature Version 4.
 * authorization() drives the work: the request is flattened into canonical text, that text is
 * hashed into a string to sign, and a chain of HMACs keyed from the secret turns the string into a
 * hex signature. The header block and the list of signed names both come from canonicalHeaders, so
 * they agree on names and order. The methods change no member, and the same amzDate has to go into
 * the scope, the string to sign and the key chain, which authorization() ensures.
 */
#include "s3/sigv4_signer.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <ctime>
#include <stdexcept>

#include "http/url.h"
#include "util/hex.h"
#include "util/text.h"

namespace wendlemark {
namespace {

using Digest = std::string;  // raw bytes

// Gives the raw 32 bytes rather than hex, because signature() feeds each result in as the key of
// the next round.
Digest hmacSha256(std::string_view key, std::string_view data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(data.data()), data.size(), out,
             &length) == nullptr) {
        throw std::runtime_error("HMAC-SHA256 is not available");
    }
    // The length is passed explicitly because a digest may hold zero bytes, where a C-string
    // constructor would stop.
    return Digest(reinterpret_cast<const char*>(out), length);
}

std::string hex(const Digest& digest) {
    return toLowerHex(digest.data(), digest.size());
}

bool isBlank(char c) {
    return blanks::kHttp.find(c) != std::string_view::npos;
}

// Leading and trailing blanks dropped, inner runs of blanks made one space.
std::string canonicalHeaderValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    bool pendingSpace = false;
    for (const char c : value) {
        if (isBlank(c)) {
            // A blank is only remembered here and written when another character follows. Leading
            // blanks find out empty and trailing ones are never flushed, so "  a   b " becomes "a
            // b".
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace)
            out.push_back(' ');
        pendingSpace = false;
        out.push_back(c);
    }
    return out;
}

// Headers grouped by lower-case name in sorted order; values of repeated
// names joined with "," in the order given.
std::vector<std::pair<std::string, std::string>> canonicalHeaders(
    const std::vector<HttpHeader>& headers) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& h : headers) {
        const std::string name = toLowerAscii(h.name);
        const std::string value = canonicalHeaderValue(h.value);
        // The search compares lower-case names, so "X-A: 1" and "x-a: 2" end up as one entry,
        // "x-a" with "1,2".
        auto it =
            std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == name; });
        if (it == out.end()) {
            out.emplace_back(name, value);
        } else {
            it->second += ",";
            it->second += value;
        }
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

}  // namespace

std::string sha256Hex(std::string_view bytes) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), out, &length, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 is not available");
    }
    return toLowerHex(out, length);
}

std::string encodeS3Path(std::string_view path) {
    // One leading slash is dropped because out already starts with one: "a/b" and "/a/b" both give
    // "/a/b", and an empty path gives "/".
    if (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    std::string out = "/";
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        // In the last segment slash is npos, and substr cuts the huge count down to what is left.
        // Empty segments add nothing but their slash, so "a//b" stays "/a//b".
        out += percentEncodeSegment(path.substr(start, slash - start));
        if (slash == std::string_view::npos)
            break;
        out += '/';
        start = slash + 1;
    }
    return out;
}

SigV4Signer::SigV4Signer(std::string accessKey, std::string secretKey, std::string region,
                         std::string service)
    : accessKey_(std::move(accessKey)),
      secretKey_(std::move(secretKey)),
      region_(std::move(region)),
      service_(std::move(service)) {}

std::string SigV4Signer::canonicalQuery(
    const std::vector<std::pair<std::string, std::string>>& query) {
    std::vector<std::pair<std::string, std::string>> encoded;
    encoded.reserve(query.size());
    for (const auto& [name, value] : query) {
        encoded.emplace_back(percentEncodeSegment(name), percentEncodeSegment(value));
    }
    // Sorting comes after encoding because the order can differ: a raw "~" sorts before "é", yet
    // "%C3%A9" sorts before "~".
    std::sort(encoded.begin(), encoded.end());
    std::string out;
    for (const auto& [name, value] : encoded) {
        if (!out.empty())
            out += '&';
        out += name;
        out += '=';
        out += value;
    }
    return out;
}

std::string SigV4Signer::signedHeaders(const std::vector<HttpHeader>& headers) {
    std::string out;
    for (const auto& [name, value] : canonicalHeaders(headers)) {
        if (!out.empty())
            out += ';';
        out += name;
    }
    return out;
}

std::string SigV4Signer::canonicalRequest(const SigV4Request& request) {
    std::string out = request.method;
    out += '\n';
    out += request.canonicalUri;
    out += '\n';
    out += canonicalQuery(request.query);
    out += '\n';
    for (const auto& [name, value] : canonicalHeaders(request.headers)) {
        out += name;
        out += ':';
        out += value;
        out += '\n';
    }
    // Each header line has ended with its own newline, so this one makes the blank line that
    // closes the header block. No newline follows the payload hash; an extra one would change the
    // signature.
    out += '\n';
    out += signedHeaders(request.headers);
    out += '\n';
    out += request.payloadHash;
    return out;
}

std::string SigV4Signer::scope(std::string_view amzDate) const {
    // The first eight characters are the day: "20240102T030405Z" gives "20240102". signature()
    // cuts the same eight for its first key, and the two must match.
    return std::string(amzDate.substr(0, 8)) + "/" + region_ + "/" + service_ + "/aws4_request";
}

std::string SigV4Signer::stringToSign(std::string_view amzDate,
                                      std::string_view canonicalRequest) const {
    return "AWS4-HMAC-SHA256\n" + std::string(amzDate) + "\n" + scope(amzDate) + "\n" +
           sha256Hex(canonicalRequest);
}

std::string SigV4Signer::signature(std::string_view amzDate, std::string_view stringToSign) const {
    // Each step keys the next, so the final key holds for one day, region and service. Changing
    // the order of the steps gives another signature.
    const Digest dateKey = hmacSha256("AWS4" + secretKey_, amzDate.substr(0, 8));
    const Digest regionKey = hmacSha256(dateKey, region_);
    const Digest serviceKey = hmacSha256(regionKey, service_);
    const Digest signingKey = hmacSha256(serviceKey, "aws4_request");
    return hex(hmacSha256(signingKey, stringToSign));
}

std::string SigV4Signer::authorization(const SigV4Request& request,
                                       std::string_view amzDate) const {
    const std::string sts = stringToSign(amzDate, canonicalRequest(request));
    return "AWS4-HMAC-SHA256 Credential=" + accessKey_ + "/" + scope(amzDate) +
           ", SignedHeaders=" + signedHeaders(request.headers) +
           ", Signature=" + signature(amzDate, sts);
}

std::string SigV4Signer::amzDate(std::chrono::system_clock::time_point time) {
    const std::time_t t = std::chrono::system_clock::to_time_t(time);
    std::tm tm{};
    // gmtime_r fills the caller's own tm, so concurrent calls share no buffer, and it gives UTC,
    // as the literal "Z" in the format claims.
    gmtime_r(&t, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &tm);
    return buffer;
}

}  // namespace wendlemark
