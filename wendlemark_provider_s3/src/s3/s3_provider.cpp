#include "s3/s3_provider.h"

#include <algorithm>
#include <set>

#include "http/etag.h"
#include "http/http_request.h"
#include "http/source_body.h"
#include "s3/s3_exception.h"
#include "util/errors.h"
#include "util/hex.h"
#include "util/md5.h"
#include "util/text.h"

namespace wendlemark {
namespace {

// The statuses that another attempt may overcome; every other error reply
// fails the operation at once (refused credentials, a missing bucket or key).
constexpr RetryableStatus kRetryableStatuses[] = {
    {408, 408, "Request Timeout: the store gave up waiting; a fresh request may arrive in time"},
    {429, 429, "Too Many Requests: the store asks for the pause that the retry waits"},
    {500, 599, "server errors, 503 SlowDown among them: the store asks for a pause"},
};

const S3Config& validated(const S3Config& config) {
    config.validate();
    return config;
}

RemoteEntry entryWithTag(std::string relPath, std::int64_t size,
                         std::optional<std::int64_t> modifiedMs, std::string_view rawTag) {
    RemoteEntry entry;
    entry.relPath = std::move(relPath);
    entry.size = size;
    entry.modifiedMs = modifiedMs;
    std::string tag = etagWithoutQuotes(rawTag);
    entry.checksum = S3Provider::checksumOfTag(tag);
    entry.versionToken = std::move(tag);
    return entry;
}

}  // namespace

S3Provider::S3Provider(S3Config config, S3ClientOptions options, S3ListingLimits listingLimits)
    : config_(std::move(config)),
      keyPrefix_(validated(config_).keyPrefix()),
      client_(config_, std::move(options)),
      listingLimits_(listingLimits) {}

std::string S3Provider::objectKey(const std::string& relPath) const {
    if (relPath.empty())
        throw ArgumentError("An object needs a non-empty relative path");
    return keyPrefix_ + relPath;
}

void S3Provider::testConnection(std::stop_token stop) {
    if (!client_.bucketExists(config_.bucket, keyPrefix_, stop)) {
        throw StateError("Bucket '" + config_.bucket + "' not found at " + config_.endpoint);
    }
}

void S3Provider::ensureLayoutVersion(int /*version*/, std::stop_token stop) {
    std::optional<bool> current;
    {
        std::lock_guard lock(listingMutex_);
        current = markerCurrent_;
    }
    if (!current) {
        Listing listing = listAll(stop);
        current = listing.markerCurrent;
        std::lock_guard lock(listingMutex_);
        markerCurrent_ = current;
        pendingListing_ = std::move(listing);
    }
    if (*current)
        return;
    StringBody body{std::string(remote_layout::kFormatContent)};
    client_.putObject(config_.bucket, keyPrefix_ + std::string(remote_layout::kFormatFile), body,
                      stop);
    std::lock_guard lock(listingMutex_);
    markerCurrent_ = true;
    // The kept listing stands for the prefix as it is now: the marker makes
    // a missing prefix exist.
    if (pendingListing_) {
        pendingListing_->anyObject = true;
        pendingListing_->markerCurrent = true;
    }
}

std::vector<RemoteEntry> S3Provider::list(std::stop_token stop) {
    std::optional<Listing> listing;
    {
        std::lock_guard lock(listingMutex_);
        listing.swap(pendingListing_);
    }
    if (listing && std::chrono::steady_clock::now() - listing->madeAt > kKeptListingAge)
        listing.reset();
    if (!listing) {
        listing = listAll(stop);
        std::lock_guard lock(listingMutex_);
        markerCurrent_ = listing->markerCurrent;
    }
    // Folders exist only as parts of keys: a prefix without a single object
    // (not even the layout marker or a folder placeholder) is a folder that
    // is not there, such as one that was renamed.
    if (!listing->anyObject && !keyPrefix_.empty())
        throw RemoteRootMissingError(config_.bucket + "/" + config_.folderPrefix);
    return std::move(listing->entries);
}

bool S3Provider::isCurrentMarker(const ListedObject& object) const {
    static const std::string kMarkerTag =
        Md5::ofBytes(remote_layout::kFormatContent.data(), remote_layout::kFormatContent.size());
    if (!object.key || *object.key != keyPrefix_ + std::string(remote_layout::kFormatFile))
        return false;
    if (object.size != static_cast<std::int64_t>(remote_layout::kFormatContent.size()))
        return false;
    // A tag that is no MD5 (multipart, or an encrypted store's) shows
    // nothing of the content: the marker is written again.
    return checksumOfTag(etagWithoutQuotes(object.etag.value_or(""))) == kMarkerTag;
}

S3Provider::Listing S3Provider::listAll(std::stop_token stop) {
    Listing listing;
    std::optional<std::string> marker;
    // A store that hands back a marker it gave before (A, B, A ...) would
    // keep the listing going for ever.
    std::set<std::string> markers;
    std::int64_t replyBytes = 0;
    std::size_t listed = 0;
    for (;;) {
        throwIfStopped(stop);
        const ListBucketResult page =
            client_.listObjects(config_.bucket, keyPrefix_, marker, kListPageSize, stop);
        replyBytes += static_cast<std::int64_t>(page.replyBytes);
        if (replyBytes > listingLimits_.maxReplyBytes) {
            throw FormatError("The S3 listing of " + config_.bucket +
                              ": the replies are longer than " +
                              std::to_string(listingLimits_.maxReplyBytes) + " bytes");
        }
        listed += std::max<std::size_t>(page.contents.size(), 1);
        if (listed > listingLimits_.maxEntries) {
            throw FormatError("The S3 listing of " + config_.bucket + " lists more than " +
                              std::to_string(listingLimits_.maxEntries) + " objects");
        }
        listing.anyObject = listing.anyObject || !page.contents.empty();
        for (const ListedObject& object : page.contents) {
            if (auto entry = entryOf(object, keyPrefix_))
                listing.entries.push_back(std::move(*entry));
            else if (isCurrentMarker(object))
                listing.markerCurrent = true;
        }
        const std::optional<std::string> next = page.markerOfNextPage();
        if (!next)
            break;
        if (!markers.insert(*next).second) {
            throw FormatError("The S3 listing of " + config_.bucket + " returned the marker " +
                              printableName(*next) + " a second time");
        }
        marker = next;
    }
    listing.madeAt = std::chrono::steady_clock::now();
    return listing;
}

void S3Provider::dropKeptListing() {
    std::lock_guard lock(listingMutex_);
    pendingListing_.reset();
}

ProviderCapabilities S3Provider::capabilities() const {
    return {true, ChecksumKind::md5};
}

bool S3Provider::isTransientError(const std::exception& error) const {
    // Network failures and time-outs (refused, reset, a broken TLS handshake).
    // The HTTP client's other failures are not: a certificate that fails
    // verification fails again.
    if (dynamic_cast<const SocketError*>(&error) != nullptr)
        return true;
    if (const auto* s3 = dynamic_cast<const S3Exception*>(&error))
        return isRetryableStatus(kRetryableStatuses, s3->statusCode());
    return false;
}

RemoteEntry S3Provider::upload(HashingFileSource& source, std::stop_token stop) {
    const std::string key = objectKey(source.relPath());
    dropKeptListing();
    SourceBody body(source);
    const PutObjectResult result = client_.putObject(config_.bucket, key, body, stop);
    body.finish();
    return entryWithTag(source.relPath(), source.sizeBytes(), std::nullopt, result.etag);
}

void S3Provider::openDownload(const std::string& relPath, const ByteSink& sink,
                              std::stop_token stop) {
    client_.getObject(config_.bucket, objectKey(relPath), sink, stop);
}

void S3Provider::openListedDownload(const RemoteEntry& listed, const ByteSink& sink,
                                    std::stop_token stop) {
    const std::string& relPath = listed.relPath;
    bool checked = false;
    // The listed checksum is the single-part tag, the MD5 of the content
    // unless the object is encrypted with a key the store does not hold in
    // the clear (SSE-KMS, SSE-C): then the tag is some other digest.
    bool checksumIsMd5 = listed.checksum.has_value();
    const auto check = [&](long, const std::vector<HttpHeader>& headers) {
        checked = true;
        for (const HttpHeader& h : headers) {
            if (equalsIgnoringAsciiCase(h.name, "etag") && listed.versionToken) {
                const std::string tag = etagWithoutQuotes(h.value);
                if (tag != *listed.versionToken)
                    throw DownloadMismatchError(relPath, "entity tag", tag, *listed.versionToken);
            } else if (equalsIgnoringAsciiCase(h.name, "x-amz-server-side-encryption")) {
                if (toLowerAscii(h.value).starts_with("aws:kms"))
                    checksumIsMd5 = false;
            } else if (equalsIgnoringAsciiCase(h.name,
                                               "x-amz-server-side-encryption-customer-algorithm")) {
                checksumIsMd5 = false;
            }
        }
    };
    Md5 md5;
    const ByteSink hashing = [&](const char* data, std::size_t size) {
        if (checksumIsMd5)
            md5.update(data, size);
        sink(data, size);
    };
    const HttpResponse reply =
        client_.getObject(config_.bucket, objectKey(relPath), hashing, stop, check);
    // An empty object never starts the stream.
    if (!checked)
        check(reply.status, reply.headers);
    if (checksumIsMd5) {
        const std::string received = md5.finishHex();
        if (received != *listed.checksum)
            throw DownloadMismatchError(relPath, "MD5", received, *listed.checksum);
    }
}

void S3Provider::deleteFile(const std::string& relPath, std::stop_token stop) {
    dropKeptListing();
    client_.deleteObject(config_.bucket, objectKey(relPath), stop);
}

std::optional<RemoteEntry> S3Provider::entryAt(const std::string& relPath, std::stop_token stop) {
    // The same request and the same fields as a listing, so the entry is
    // what a listing that showed the object would give.
    const std::string key = objectKey(relPath);
    const ListBucketResult page = client_.listObjects(config_.bucket, key, std::nullopt, 1, stop);
    for (const ListedObject& object : page.contents) {
        if (object.key == key)
            return entryOf(object, keyPrefix_);
    }
    return std::nullopt;
}

std::optional<RemoteEntry> S3Provider::entryOf(const ListedObject& object,
                                               std::string_view keyPrefix) {
    if (!object.key)
        return std::nullopt;
    const std::string& key = *object.key;
    if (key.empty() || key.back() == '/')
        return std::nullopt;
    if (key.compare(0, keyPrefix.size(), keyPrefix) != 0)
        return std::nullopt;
    std::string relPath = key.substr(keyPrefix.size());
    if (relPath.empty())
        return std::nullopt;
    const std::string metadataFolder = std::string(remote_layout::kMetadataDir) + "/";
    if (relPath.compare(0, metadataFolder.size(), metadataFolder) == 0)
        return std::nullopt;
    RemoteEntry entry = entryWithTag(std::move(relPath), object.size.value_or(0),
                                     object.lastModifiedMs, object.etag.value_or(""));
    entry.sizeKnown = object.size.has_value();
    return entry;
}

std::optional<std::string> S3Provider::checksumOfTag(std::string_view cleanedTag) {
    if (cleanedTag.size() != 32)
        return std::nullopt;
    std::string out;
    out.reserve(32);
    for (const char c : cleanedTag) {
        if (!isHexDigit(c))
            return std::nullopt;
        out.push_back(toLowerAscii(c));
    }
    return out;
}

}  // namespace wendlemark
