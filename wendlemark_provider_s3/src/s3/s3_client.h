#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "http/http_client.h"
#include "http/http_request.h"
#include "http/http_response.h"
#include "s3/list_bucket_result.h"
#include "s3/s3_config.h"
#include "s3/sigv4_signer.h"

namespace wendlemark {

struct S3ClientOptions {
    // Objects of this size and larger are put as a multipart upload, smaller
    // ones with one PUT. Large enough that most files keep an entity tag that
    // is their MD5 (a multipart tag is not), small enough to stay far below
    // the 5 GiB limit of one PUT.
    std::int64_t multipartThreshold = 64 << 20;
    // Part size of a multipart upload; raised for very large objects so that
    // no upload needs more than 10,000 parts. Parts are streamed from the
    // source while they are sent, exactly like a single PUT, so memory stays at
    // the HTTP layer's transfer buffers (about 128 KiB per transfer) whatever
    // this size. At least 5 MiB, the store's minimum for all but the last part.
    std::int64_t partSize = 16 << 20;
    HttpClientOptions http;
};

// What the object store answered to a put.
struct PutObjectResult {
    // The ETag header (or CompleteMultipartUploadResult ETag) as sent,
    // quotes included.
    std::string etag;
    bool multipart = false;
};

// An S3 REST client: path-style requests to any endpoint and port, each
// signed with Signature Version 4 (x-amz-content-sha256 on every request).
// Safe to use from many threads at once; every call gives up with
// CancelledError soon after `stop` is requested.
//
// Throws S3Exception for error replies, SocketError for network failures and
// time-outs (connect 30 s, no progress for 60 s), HttpClientError for other
// client failures, FormatError for unreadable replies, and whatever a body or
// sink throws.
class S3Client {
public:
    // Uses endpoint, port, useSsl, region, accessKey and secretKey of the
    // configuration (validated); the bucket is named per call.
    explicit S3Client(const S3Config& config, S3ClientOptions options = {});

    // Whether the bucket exists: a listing of at most one key under `prefix`,
    // so that credentials limited to that prefix pass. 404: false.
    bool bucketExists(const std::string& bucket, const std::string& prefix, std::stop_token stop);

    // One page of ListObjects (version 1) with an empty delimiter.
    ListBucketResult listObjects(const std::string& bucket, const std::string& prefix,
                                 const std::optional<std::string>& marker, int maxKeys,
                                 std::stop_token stop);

    // Stores body.size() bytes pulled from `body`: one PUT below the
    // multipart threshold, a multipart upload from it (aborted again when it
    // fails). The body is read once, from its start, to its end.
    PutObjectResult putObject(const std::string& bucket, const std::string& key, HttpBody& body,
                              std::stop_token stop);

    // Called with the reply's status and headers before the first byte of the
    // content goes to the sink (never for an empty object); may throw, which
    // ends the download with that error.
    using StreamStart = std::function<void(long status, const std::vector<HttpHeader>& headers)>;
    // Streams the object's content into the sink; error replies never reach
    // it. Returns the reply (its headers; no body).
    HttpResponse getObject(const std::string& bucket, const std::string& key, const HttpSink& sink,
                           std::stop_token stop, const StreamStart& onStart = {});

    // Succeeds also when the key does not exist.
    void deleteObject(const std::string& bucket, const std::string& key, std::stop_token stop);

    // The multipart steps, exposed for tests.
    std::string createMultipartUpload(const std::string& bucket, const std::string& key,
                                      std::stop_token stop);
    // Returns the part's ETag, quotes included.
    std::string uploadPart(const std::string& bucket, const std::string& key,
                           const std::string& uploadId, int partNumber,
                           std::shared_ptr<HttpBody> body, std::stop_token stop);
    // parts: (part number, ETag) in ascending part order. Returns the object's ETag.
    std::string completeMultipartUpload(const std::string& bucket, const std::string& key,
                                        const std::string& uploadId,
                                        const std::vector<std::pair<int, std::string>>& parts,
                                        std::stop_token stop);
    void abortMultipartUpload(const std::string& bucket, const std::string& key,
                              const std::string& uploadId, std::stop_token stop);

    // The part size used for an object of that size.
    std::int64_t partSizeFor(std::int64_t objectSize) const;

    const S3ClientOptions& options() const noexcept { return options_; }

    // One signed request.
    struct Call {
        std::string method = "GET";
        std::string bucket;
        std::string key;  // "" for a request on the bucket
        std::vector<std::pair<std::string, std::string>> query;
        // Further headers, all signed.
        std::vector<HttpHeader> headers;
        std::shared_ptr<HttpBody> body;
        // Hex SHA-256 of the body, or kUnsignedPayload for a streamed body;
        // empty means the hash of no body.
        std::string payloadHash;
        HttpSink sink;
        StreamStart streamStart;
    };
    // Signs and sends; returns whatever status came back.
    HttpResponse perform(const Call& call, std::stop_token stop);
    // The request perform() would send at `time`, with its headers and
    // Authorization (for tests and the benchmark's curl baseline).
    HttpRequest signedRequest(const Call& call, std::chrono::system_clock::time_point time) const;

private:
    PutObjectResult putMultipart(const std::string& bucket, const std::string& key, HttpBody& body,
                                 std::stop_token stop);
    void abortQuietly(const std::string& bucket, const std::string& key,
                      const std::string& uploadId, bool cancelled, std::stop_token stop);

    std::string baseUrl_;
    std::string hostHeader_;
    SigV4Signer signer_;
    S3ClientOptions options_;
    HttpClient http_;
};

// "bucket" or "bucket/key", as error texts name a resource.
std::string s3Resource(const std::string& bucket, const std::string& key);

// Throws the S3Exception of an error reply (its <Error> Code and Message when
// the body holds them).
[[noreturn]] void throwS3Error(const HttpResponse& response, const std::string& method,
                               const std::string& resource);

}  // namespace wendlemark
