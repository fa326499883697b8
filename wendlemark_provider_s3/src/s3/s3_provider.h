#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "provider/remote_provider.h"
#include "s3/list_bucket_result.h"
#include "s3/s3_client.h"
#include "s3/s3_config.h"

namespace wendlemark {

// Bounds on one listing, all its pages together: a store that pages for
// ever must neither hold a run for ever nor fill the memory, as a WebDAV
// folder's endless reply must not (WebDavListingLimits). A page counts as at
// least one object, so that pages without any are bounded too. Both lie far
// above any real bucket: a page carries some 300 bytes per object besides
// its key.
struct S3ListingLimits {
    std::int64_t maxReplyBytes = std::int64_t{2} << 30;
    std::size_t maxEntries = 2'000'000;
};

// The remote provider on an S3-compatible object store: one bucket, files as
// objects whose keys are the relative paths under the key prefix. There are
// no folder objects; the provider never creates or deletes one.
//
// Entity tags of single-part objects are the MD5 of their content, so this
// provider's checksums may be compared with local MD5s. Safe for overlapping
// transfers from up to eight threads (they share the one client); holds
// nothing that needs closing.
class S3Provider final : public RemoteProvider {
public:
    // Throws ArgumentError for an unusable configuration. Makes no request.
    explicit S3Provider(S3Config config, S3ClientOptions options = {},
                        S3ListingLimits listingLimits = {});

    // Succeeds when the bucket exists; StateError
    // "Bucket '<bucket>' not found at <endpoint>" when it does not; errors of
    // the request (network, refused credentials, an invalid bucket name)
    // pass on unchanged.
    void testConnection(std::stop_token stop = {}) override;

    // Writes the marker only where it is not already right: the marker
    // object's listed size and entity tag (the MD5 of a single-part object)
    // show its content for free. Before any listing of this provider it
    // lists the prefix itself and keeps that listing for the next list(),
    // so that a push costs one listing either way; after a listing it takes
    // what that one showed.
    void ensureLayoutVersion(int version, std::stop_token stop) override;
    // Pages through the whole prefix, unless ensureLayoutVersion just did:
    // its listing is taken once, with the marker it wrote counted, when no
    // upload or delete of this provider came between and it is at most
    // kKeptListingAge old. A store that hands back a marker a
    // second time, or whose pages pass the listing limits, fails the
    // listing with a FormatError; nothing of a failed listing is returned.
    std::vector<RemoteEntry> list(std::stop_token stop) override;
    ProviderCapabilities capabilities() const override;
    // True for network failures and time-outs (SocketError) and for error
    // replies with status 408, 429 or 5xx.
    bool isTransientError(const std::exception& error) const override;
    RemoteEntry upload(HashingFileSource& source, std::stop_token stop) override;
    void openDownload(const std::string& relPath, const ByteSink& sink,
                      std::stop_token stop) override;
    // Checks the reply against the listing: its ETag before the first byte
    // reaches the sink, and the MD5 of the content against the listed
    // checksum after the last (not for objects whose reply names SSE-KMS or
    // SSE-C encryption: their tags are no MD5). Either failing raises
    // DownloadMismatchError.
    void openListedDownload(const RemoteEntry& listed, const ByteSink& sink,
                            std::stop_token stop) override;
    void deleteFile(const std::string& relPath, std::stop_token stop) override;
    // A listing of one key from the object's own key on: the object when
    // that key is the first.
    std::optional<RemoteEntry> entryAt(const std::string& relPath, std::stop_token stop) override;

    const S3Config& config() const noexcept { return config_; }
    // The key prefix: folderPrefix + "/", or "".
    const std::string& keyPrefix() const noexcept { return keyPrefix_; }
    // The object key of a relative path. Throws ArgumentError for an empty
    // path (it would name the prefix itself).
    std::string objectKey(const std::string& relPath) const;
    S3Client& client() noexcept { return client_; }

    static constexpr int kListPageSize = 1000;
    // A run lists straight after writing the marker; anyone else who waits
    // longer gets a fresh listing.
    static constexpr std::chrono::seconds kKeptListingAge{2};

    // The entry a listed object gives under that key prefix, or none when it
    // is skipped: no key, a folder placeholder (key ending "/"), a key outside
    // the prefix, the prefix itself, or anything in the metadata folder. The
    // rest of the key is the relative path unchanged, also when it is not a
    // safe relative path: the engine refuses such a listing.
    static std::optional<RemoteEntry> entryOf(const ListedObject& object,
                                              std::string_view keyPrefix);
    // The checksum a cleaned tag vouches for: the tag in lower case when it
    // is 32 hexadecimal digits (a multipart tag, "<hex>-<parts>", is not an
    // MD5 of the content), else none.
    static std::optional<std::string> checksumOfTag(std::string_view cleanedTag);

private:
    // A whole listing of the prefix.
    struct Listing {
        std::vector<RemoteEntry> entries;
        // Any object at all below the prefix, the metadata folder's included.
        bool anyObject = false;
        // The layout marker holds "1\n", by its size and entity tag.
        bool markerCurrent = false;
        std::chrono::steady_clock::time_point madeAt;
    };
    Listing listAll(std::stop_token stop);
    bool isCurrentMarker(const ListedObject& object) const;
    // What this provider changes makes a kept listing out of date.
    void dropKeptListing();

    S3Config config_;
    std::string keyPrefix_;
    S3Client client_;
    S3ListingLimits listingLimits_;

    std::mutex listingMutex_;
    // The listing ensureLayoutVersion made, for the next list() to take.
    std::optional<Listing> pendingListing_;
    // What the last listing showed of the marker (none before any), and
    // true once this provider wrote it. A provider serves one run.
    std::optional<bool> markerCurrent_;
};

}  // namespace wendlemark
