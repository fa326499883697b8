/*
 * Carries out S3 bucket and object operations over HTTP. Each operation fills a `Call`, which
 * `perform` signs with the current time and sends. A status outside 2xx ends in `throwS3Error`,
 * apart from the 404 answers that some operations accept. Uploads below the threshold go out as
 * one request. Larger ones are started, sent part by part from one body that is read once from
 * front to back, and then completed; if a step after the start fails, the upload is aborted and
 * the first error is passed on.
 */
#include "s3/s3_client.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "http/http_client_error.h"
#include "http/url.h"
#include "s3/s3_exception.h"
#include "util/errors.h"
#include "util/text.h"
#include "xml/xml_document.h"

namespace wendlemark {
namespace {

// 5 MiB, that is 5,242,880 bytes.
constexpr std::int64_t kMinPartSize = 5 << 20;
constexpr std::int64_t kMaxParts = 10000;

bool isSuccess(long status) {
    return status >= 200 && status <= 299;
}

// A body that hands on exactly `length` bytes of another body: one part of a
// multipart upload, read straight from the upload's source.
class PartBody final : public HttpBody {
public:
    // Only a reference is kept, so the whole body must outlive the part. Reading moves the shared
    // source forward, so parts have to be sent one after another, in order.
    PartBody(HttpBody& whole, std::int64_t length) : whole_(whole), length_(length) {}
    std::int64_t size() const override { return length_; }
    std::size_t read(char* buffer, std::size_t capacity) override {
        const std::int64_t remaining = length_ - delivered_;
        // Reports the end of this part even though the source may hold more.
        if (remaining <= 0)
            return 0;
        // Never asks for bytes of the next part: with length 10, 8 delivered and a capacity of 4,
        // it reads 2. The comparison is made in 64 bits, before narrowing to `size_t`.
        capacity = static_cast<std::size_t>(
            std::min<std::int64_t>(remaining, static_cast<std::int64_t>(capacity)));
        const std::size_t n = whole_.read(buffer, capacity);
        delivered_ += static_cast<std::int64_t>(n);
        return n;
    }

private:
    HttpBody& whole_;
    std::int64_t length_;
    std::int64_t delivered_ = 0;
};

// Searches at any depth, so it doesn't matter how far down the reply puts the element.
std::optional<std::string> firstText(const XmlElement& root, std::string_view name) {
    const auto e = root.firstDescendant(name);
    if (!e)
        return std::nullopt;
    return e->text();
}

XmlDocument parseReply(const HttpResponse& response) {
    return XmlDocument::parse(response.body, response.charset());
}

// Some operations (CompleteMultipartUpload) may answer 200 and still carry an
// <Error> in the body.
void throwIfErrorDocument(const HttpResponse& response, const std::string& method,
                          const std::string& resource) {
    // A body that isn't well-formed XML raises FormatError here, unlike in `throwS3Error`, which
    // tolerates it. The exception keeps the reply's real status, which may well be 200.
    const XmlDocument doc = parseReply(response);
    if (doc.root().localName() == "Error") {
        throw S3Exception(method, resource, response.status,
                          firstText(doc.root(), "Code").value_or(""),
                          firstText(doc.root(), "Message").value_or(""));
    }
}

}  // namespace

// Names the target in error messages: `photos` and `a/b` give `photos/a/b`. It isn't encoded, so
// request paths are built separately.
std::string s3Resource(const std::string& bucket, const std::string& key) {
    return key.empty() ? bucket : bucket + "/" + key;
}

// Throws on every path, so callers need no return after it. Code and message stay empty when the
// body is empty, isn't XML or has another root element.
void throwS3Error(const HttpResponse& response, const std::string& method,
                  const std::string& resource) {
    std::string code;
    std::string message;
    if (!response.body.empty()) {
        try {
            const XmlDocument doc = parseReply(response);
            if (doc.root().localName() == "Error") {
                code = firstText(doc.root(), "Code").value_or("");
                message = firstText(doc.root(), "Message").value_or("");
            }
        } catch (const FormatError&) {
            // Not an S3 error document (a proxy's page): the status tells enough.
        }
    }
    throw S3Exception(method, resource, response.status, code, message);
}

// `options` is moved from before `http_` is built, so `http_` reads the member `options_`. Members
// are initialised in the order of their declaration, so `options_` must be declared before
// `http_`.
S3Client::S3Client(const S3Config& config, S3ClientOptions options)
    : baseUrl_(config.baseUrl()),
      hostHeader_(config.hostHeader()),
      signer_(config.accessKey, config.secretKey, config.region, "s3"),
      options_(std::move(options)),
      http_(options_.http) {
    // A smaller configured part size is raised without an error: 1 MiB becomes 5 MiB.
    if (options_.partSize < kMinPartSize)
        options_.partSize = kMinPartSize;
    // With a threshold of at least 1, an empty body goes out as a single request. As a multipart
    // upload it would have no parts at all.
    if (options_.multipartThreshold < 1)
        options_.multipartThreshold = 1;
}

// The time is a parameter, so the signature follows entirely from the arguments and the client's
// configuration.
HttpRequest S3Client::signedRequest(const Call& call,
                                    std::chrono::system_clock::time_point time) const {
    SigV4Request toSign;
    toSign.method = call.method;
    // The bucket is part of the path, not of the host name. A call without a key addresses the
    // bucket itself.
    toSign.canonicalUri = call.key.empty() ? "/" + percentEncodeSegment(call.bucket)
                                           : encodeS3Path(call.bucket + "/" + call.key);
    toSign.query = call.query;
    // No hash means an empty payload. An operation that sends content must therefore set
    // `payloadHash`, either to the real hash or to the unsigned marker.
    toSign.payloadHash =
        call.payloadHash.empty() ? std::string(kEmptyPayloadHash) : call.payloadHash;
    const std::string date = SigV4Signer::amzDate(time);
    // The signed headers are also the ones sent, including those of the call. A header added only
    // to the request would not be covered by the signature.
    toSign.headers = {
        {"Host", hostHeader_}, {"x-amz-content-sha256", toSign.payloadHash}, {"x-amz-date", date}};
    toSign.headers.insert(toSign.headers.end(), call.headers.begin(), call.headers.end());

    HttpRequest request;
    request.method = call.method;
    request.url = baseUrl_ + toSign.canonicalUri;
    // The query goes out exactly as it is signed: sorted and encoded.
    const std::string query = SigV4Signer::canonicalQuery(call.query);
    if (!query.empty())
        request.url += "?" + query;
    // The signature covers this exact path. If a key containing `..` or `//` were normalised on
    // the way, the store would compute a different signature.
    request.pathAsIs = true;
    request.headers = toSign.headers;
    // Added last because it is computed from the other headers. It gets the same `date` string as
    // `x-amz-date`, since the two must agree.
    request.headers.push_back({"Authorization", signer_.authorization(toSign, date)});
    request.body = call.body;
    request.sink = call.sink;
    request.streamStart = call.streamStart;
    return request;
}

// Signs at the moment of sending, so each request of a long upload carries a fresh time. The wall
// clock is needed because the store compares the time with its own.
HttpResponse S3Client::perform(const Call& call, std::stop_token stop) {
    return http_.perform(signedRequest(call, std::chrono::system_clock::now()), stop);
}

bool S3Client::bucketExists(const std::string& bucket, const std::string& prefix,
                            std::stop_token stop) {
    Call call;
    call.bucket = bucket;
    // One key is enough, as the entries are never looked at: a bucket with nothing under the
    // prefix still exists.
    call.query = {{"max-keys", "1"}, {"prefix", prefix}};
    const HttpResponse response = perform(call, stop);
    // Only 404 means "no". Any other failure, such as 403, is thrown, so a lack of access isn't
    // mistaken for a missing bucket.
    if (response.status == 404)
        return false;
    if (!isSuccess(response.status))
        throwS3Error(response, "GET", bucket);
    return true;
}

ListBucketResult S3Client::listObjects(const std::string& bucket, const std::string& prefix,
                                       const std::optional<std::string>& marker, int maxKeys,
                                       std::stop_token stop) {
    Call call;
    call.bucket = bucket;
    // An empty delimiter: no grouping, every key at any depth in one listing.
    call.query = {{"delimiter", ""}, {"max-keys", std::to_string(maxKeys)}, {"prefix", prefix}};
    // The marker can be appended last because the query is sorted when it is signed and sent.
    if (marker)
        call.query.emplace_back("marker", *marker);
    const HttpResponse response = perform(call, stop);
    if (!isSuccess(response.status))
        throwS3Error(response, "GET", bucket);
    ListBucketResult page = ListBucketResult::parse(response.body, response.charset());
    page.replyBytes = response.body.size();
    return page;
}

std::int64_t S3Client::partSizeFor(std::int64_t objectSize) const {
    std::int64_t size = options_.partSize;
    // Rounded up, so that the object fits into 10,000 parts. At the 5 MiB minimum this changes
    // nothing up to 52,428,800,000 bytes.
    const std::int64_t needed = (objectSize + kMaxParts - 1) / kMaxParts;
    // For 100 GiB, `needed` is 10,737,419 bytes. With a configured size of 5 MiB this is rounded
    // up to 11 MiB, which gives 9310 parts.
    if (needed > size) {
        // Whole MiB, so part sizes stay readable in logs.
        size = (needed + (1 << 20) - 1) / (1 << 20) * (1 << 20);
    }
    return size;
}

PutObjectResult S3Client::putObject(const std::string& bucket, const std::string& key,
                                    HttpBody& body, std::stop_token stop) {
    // A body exactly as large as the threshold already goes up in parts.
    if (body.size() >= options_.multipartThreshold)
        return putMultipart(bucket, key, body, stop);
    Call call;
    call.method = "PUT";
    call.bucket = bucket;
    call.key = key;
    call.headers = {{"Content-Type", "application/octet-stream"}};
    // Not owned: the body outlives the request.
    call.body = std::shared_ptr<HttpBody>(std::shared_ptr<HttpBody>(), &body);
    // Hashing the content first would mean reading the file twice.
    call.payloadHash = std::string(kUnsignedPayload);
    const HttpResponse response = perform(call, stop);
    if (!isSuccess(response.status))
        throwS3Error(response, "PUT", s3Resource(bucket, key));
    return {response.header("ETag").value_or(""), false};
}

std::string S3Client::createMultipartUpload(const std::string& bucket, const std::string& key,
                                            std::stop_token stop) {
    Call call;
    call.method = "POST";
    call.bucket = bucket;
    call.key = key;
    call.query = {{"uploads", ""}};
    call.headers = {{"Content-Type", "application/octet-stream"}};
    // An empty body still declares Content-Length: 0, which some stores want.
    call.body = std::make_shared<StringBody>("");
    // `payloadHash` was left empty, which `signedRequest` turns into the hash of an empty payload,
    // matching the empty body.
    const HttpResponse response = perform(call, stop);
    const std::string resource = s3Resource(bucket, key);
    if (!isSuccess(response.status))
        throwS3Error(response, "POST", resource);
    const XmlDocument doc = parseReply(response);
    const auto uploadId = firstText(doc.root(), "UploadId");
    // Every later request of the upload has to carry this id, so an empty one is refused as well.
    if (!uploadId || uploadId->empty()) {
        throw FormatError("The S3 reply to starting a multipart upload of " +
                          printableName(resource) + " names no UploadId");
    }
    return *uploadId;
}

std::string S3Client::uploadPart(const std::string& bucket, const std::string& key,
                                 const std::string& uploadId, int partNumber,
                                 std::shared_ptr<HttpBody> body, std::stop_token stop) {
    Call call;
    call.method = "PUT";
    call.bucket = bucket;
    call.key = key;
    call.query = {{"partNumber", std::to_string(partNumber)}, {"uploadId", uploadId}};
    call.body = std::move(body);
    call.payloadHash = std::string(kUnsignedPayload);
    const HttpResponse response = perform(call, stop);
    const std::string resource = s3Resource(bucket, key);
    if (!isSuccess(response.status))
        throwS3Error(response, "PUT", resource);
    const auto etag = response.header("ETag");
    // The ETag has to be listed when the upload is completed, so a part without one fails here
    // rather than after all the others have been sent.
    if (!etag || etag->empty()) {
        throw FormatError("The S3 reply to part " + std::to_string(partNumber) + " of " +
                          printableName(resource) + " has no ETag");
    }
    return *etag;
}

std::string S3Client::completeMultipartUpload(const std::string& bucket, const std::string& key,
                                              const std::string& uploadId,
                                              const std::vector<std::pair<int, std::string>>& parts,
                                              std::stop_token stop) {
    // The parts are listed in the order given. `putMultipart` collects them by ascending number,
    // starting at 1.
    std::string xml = "<CompleteMultipartUpload>";
    for (const auto& [number, etag] : parts) {
        xml += "<Part><PartNumber>" + std::to_string(number) + "</PartNumber><ETag>";
        // An ETag is a quoted token; escape what XML needs all the same.
        for (const char c : etag) {
            // The usual quoted ETag `"abc"` becomes `&quot;abc&quot;`.
            switch (c) {
                case '&':
                    xml += "&amp;";
                    break;
                case '<':
                    xml += "&lt;";
                    break;
                case '>':
                    xml += "&gt;";
                    break;
                case '"':
                    xml += "&quot;";
                    break;
                default:
                    xml += c;
            }
        }
        xml += "</ETag></Part>";
    }
    xml += "</CompleteMultipartUpload>";

    Call call;
    call.method = "POST";
    call.bucket = bucket;
    call.key = key;
    call.query = {{"uploadId", uploadId}};
    call.headers = {{"Content-Type", "application/xml"}};
    // The hash must be taken before the next line moves `xml` away. Unlike the parts, this small
    // body is in memory and can be signed in full.
    call.payloadHash = sha256Hex(xml);
    call.body = std::make_shared<StringBody>(std::move(xml));
    const HttpResponse response = perform(call, stop);
    const std::string resource = s3Resource(bucket, key);
    if (!isSuccess(response.status))
        throwS3Error(response, "POST", resource);
    // Has to come before the ETag is looked up; otherwise a failure sent with status 200 would be
    // reported as a missing ETag and lose its code and message.
    throwIfErrorDocument(response, "POST", resource);
    const XmlDocument doc = parseReply(response);
    const auto etag = firstText(doc.root(), "ETag");
    if (!etag) {
        throw FormatError("The S3 reply to completing the multipart upload of " +
                          printableName(resource) + " has no ETag");
    }
    return *etag;
}

void S3Client::abortMultipartUpload(const std::string& bucket, const std::string& key,
                                    const std::string& uploadId, std::stop_token stop) {
    Call call;
    call.method = "DELETE";
    call.bucket = bucket;
    call.key = key;
    call.query = {{"uploadId", uploadId}};
    const HttpResponse response = perform(call, stop);
    // 404 means the upload is already gone, which is the state wanted.
    if (!isSuccess(response.status) && response.status != 404) {
        throwS3Error(response, "DELETE", s3Resource(bucket, key));
    }
}

// Best effort, so that a failed upload leaves no parts behind that the
// store keeps (and bills). Bounded in time: a cancelled upload still returns
// within about half a second, any other within ten.
void S3Client::abortQuietly(const std::string& bucket, const std::string& key,
                            const std::string& uploadId, bool cancelled, std::stop_token stop) {
    using namespace std::chrono;
    // The abort gets its own stop source, because the caller's token may already be stopped and
    // would then cancel this request too.
    std::stop_source abortStop;
    // Declared after `abortStop`, which it refers to, so it is destroyed first. The `jthread`
    // destructor asks it to stop and joins it, so leaving the function can wait for one more sleep
    // of 20 ms.
    std::jthread watchdog([&abortStop, cancelled, stop](std::stop_token done) {
        auto deadline = steady_clock::now() + (cancelled ? milliseconds(500) : seconds(10));
        bool sawStop = cancelled;
        while (!done.stop_requested()) {
            const auto now = steady_clock::now();
            if (!sawStop && stop.stop_requested()) {
                sawStop = true;
                // A stop during the abort can only shorten the wait: at 3 s the deadline moves to
                // 3.5 s, at 9.8 s it stays at 10 s.
                deadline = std::min(deadline, now + milliseconds(500));
            }
            if (now >= deadline) {
                abortStop.request_stop();
                return;
            }
            std::this_thread::sleep_for(milliseconds(20));
        }
    });
    try {
        abortMultipartUpload(bucket, key, uploadId, abortStop.get_token());
    } catch (const std::exception&) {
        // The upload has failed already; its own error is the one to report.
    }
}

PutObjectResult S3Client::putMultipart(const std::string& bucket, const std::string& key,
                                       HttpBody& body, std::stop_token stop) {
    const std::int64_t total = body.size();
    const std::int64_t partSize = partSizeFor(total);
    // Outside the `try`, since there is no id to abort with until this has succeeded.
    const std::string uploadId = createMultipartUpload(bucket, key, stop);
    std::vector<std::pair<int, std::string>> parts;
    try {
        std::int64_t sent = 0;
        int number = 1;
        // A total of 12 MiB in parts of 5 MiB is sent as 5, 5 and 2. The next part starts only
        // after the previous request has returned, which the shared body requires.
        while (sent < total) {
            const std::int64_t length = std::min(partSize, total - sent);
            parts.emplace_back(number, uploadPart(bucket, key, uploadId, number,
                                                  std::make_shared<PartBody>(body, length), stop));
            sent += length;
            ++number;
        }
        // Completing is inside the `try` too, so an upload that can't be completed is aborted like
        // one with a failed part.
        return {completeMultipartUpload(bucket, key, uploadId, parts, stop), true};
    } catch (const CancelledError&) {
        abortQuietly(bucket, key, uploadId, true, stop);
        throw;
    } catch (...) {
        // A stop may have been requested although the error is of another kind; the short time
        // limit then applies here as well.
        abortQuietly(bucket, key, uploadId, stop.stop_requested(), stop);
        throw;
    }
}

HttpResponse S3Client::getObject(const std::string& bucket, const std::string& key,
                                 const HttpSink& sink, std::stop_token stop,
                                 const StreamStart& onStart) {
    Call call;
    call.bucket = bucket;
    call.key = key;
    call.sink = sink;
    call.streamStart = onStart;
    HttpResponse response = perform(call, stop);
    if (!isSuccess(response.status))
        throwS3Error(response, "GET", s3Resource(bucket, key));
    // The caller gets the whole response, for instance to read its headers.
    return response;
}

void S3Client::deleteObject(const std::string& bucket, const std::string& key,
                            std::stop_token stop) {
    Call call;
    call.method = "DELETE";
    call.bucket = bucket;
    call.key = key;
    const HttpResponse response = perform(call, stop);
    if (isSuccess(response.status))
        return;
    if (response.status == 404) {
        // Stores that answer a missing key with 404 instead of 204: the key is
        // gone all the same. A missing bucket is an error.
        try {
            // Called to read the error code out of the body. Only `NoSuchKey` counts as deleted;
            // another code, or a body that gives none, is rethrown.
            throwS3Error(response, "DELETE", s3Resource(bucket, key));
        } catch (const S3Exception& e) {
            if (e.code() == "NoSuchKey")
                return;
            throw;
        }
    }
    // Reached for statuses that are neither 2xx nor 404.
    throwS3Error(response, "DELETE", s3Resource(bucket, key));
}

}  // namespace wendlemark
