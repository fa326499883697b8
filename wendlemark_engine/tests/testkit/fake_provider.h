// An in-memory remote side for the engine's tests: a RemoteProvider whose
// files live in a map, with injectable latency and failures, a record of
// every call, and configurable capabilities. Safe for the executor's eight
// concurrent transfers.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "provider/remote_provider.h"
#include "util/errors.h"

namespace wendlemark::testkit {

enum class FakeOp {
    ensureLayoutVersion,
    list,
    upload,
    openDownload,
    deleteFile,
    listFolder,
    entryAt
};

inline constexpr std::array<std::string_view, 7> kFakeOpNames = {
    "ensureLayoutVersion", "list", "upload", "openDownload", "deleteFile", "listFolder", "entryAt"};
constexpr std::string_view toName(FakeOp v) {
    return enumName(kFakeOpNames, v);
}

// One call as the provider saw it; relPath is empty for list and
// ensureLayoutVersion, and the folder for listFolder.
struct FakeCall {
    FakeOp op;
    std::string relPath;
    // For a download: the size it was told the listing gave, if any.
    std::optional<std::int64_t> listedSize = std::nullopt;
};

// What an injected failure throws. isTransientError answers true for the
// first and false for the second.
class FakeTransientError : public SocketError {
public:
    explicit FakeTransientError(const std::string& message) : SocketError(message) {}
};
class FakePermanentError : public Exception {
public:
    explicit FakePermanentError(const std::string& message) : Exception(message) {}
};

enum class FakeFailureKind { transient, permanent };

// Makes some calls fail. Calls are counted per operation and path (from 1);
// the calls numbered fromCall .. fromCall + times - 1 that match fail, or
// every call from fromCall on when times is 0.
struct FakeFailure {
    FakeOp op = FakeOp::upload;
    std::optional<std::string> relPath = std::nullopt;  // absent: any path
    int fromCall = 1;
    int times = 1;
    FakeFailureKind kind = FakeFailureKind::transient;
    // For upload and openDownload: fail only after this many bytes moved.
    std::int64_t afterBytes = 0;
};

struct FakeProviderOptions {
    // Report MD5 checksums and declare them comparable (as S3 does); off,
    // entries carry no checksum (as WebDAV and SFTP).
    bool checksums = false;
    // Give every stored version a token ("v<n>", new for every write).
    bool versionTokens = true;
    // With checksums: report 32 hex digits that are no MD5 of the content,
    // as the entity tag, which also serves as the token (as S3 stores with
    // server-side encryption do).
    bool opaqueChecksums = false;
    // Report each file's size; off, entries say the storage gave none.
    bool sizes = true;
    // Uploads return another token than listings report for the stored
    // file (as an SFTP server whose attributes of an open file are a second
    // off its listing's), and say so through uploadReturnsListedToken().
    bool uploadTokensDiffer = false;
    // Waited at the start of every blocking call, and before every chunk a
    // transfer moves; both give way to the stop token at once.
    std::chrono::milliseconds callLatency{0};
    std::chrono::milliseconds chunkLatency{0};
    std::size_t chunkSize = 64 * 1024;
    // What transfersPerLane() answers.
    int transfersPerLane = 1;
};

class FakeProvider : public RemoteProvider {
public:
    explicit FakeProvider(FakeProviderOptions options = {});

    // --- Arranging and inspecting the remote side (not recorded as calls).

    // Stores a file as if another device had written it; returns its entry.
    RemoteEntry putFile(const std::string& relPath, std::string content,
                        std::optional<std::int64_t> modifiedMs = std::nullopt);
    void removeFile(const std::string& relPath);
    std::optional<std::string> content(const std::string& relPath) const;
    std::optional<RemoteEntry> entry(const std::string& relPath) const;
    std::vector<std::string> paths() const;  // ascending byte order
    // The content of ".wendlemark/format", absent until ensureLayoutVersion ran.
    std::optional<std::string> layoutMarker() const;
    // An entry list() reports as given, after the stored files: for unsafe
    // paths or metadata entries that a real storage might report.
    void addListingEntry(RemoteEntry entry);
    // list() leaves out every file with a name that begins with ".", as
    // nginx does; entryAt still finds them.
    void setHidesDotNames(bool hides);

    // Until ensureLayoutVersion creates it, list() finds no remote root
    // (as after the remote folder was renamed).
    void setRootMissing(bool missing);
    // Downloads of relPath stream this instead of the stored content, which
    // the listing keeps reporting (a reply cut short, or longer than listed).
    void serveOnDownload(const std::string& relPath, std::string content);
    // Called in every upload before the source is read, with the path (to
    // change the local side at that moment).
    void beforeUploadReads(std::function<void(const std::string& relPath)> hook);
    // Every byte that download sinks took without throwing.
    std::int64_t bytesDelivered() const;
    // A temporary file of the provider's own, last changed at `modified`,
    // which removeStaleTemporaryFiles removes once old enough.
    void addTemporaryFile(const std::string& relPath,
                          std::chrono::system_clock::time_point modified);
    std::vector<std::string> temporaryFiles() const;

    void injectFailure(FakeFailure failure);
    void clearFailures();

    std::vector<FakeCall> calls() const;
    // Calls of one operation, for one path or (empty) for any.
    int callCount(FakeOp op, std::string_view relPath = {}) const;
    // The most uploads and downloads that were in progress at the same time.
    int maxConcurrentTransfers() const;

    // --- RemoteProvider.

    // Succeeds unless the root is missing (setRootMissing).
    void testConnection(std::stop_token stop) override;
    void ensureLayoutVersion(int version, std::stop_token stop) override;
    std::vector<RemoteEntry> list(std::stop_token stop) override;
    ProviderCapabilities capabilities() const override;
    bool isTransientError(const std::exception& error) const override;
    RemoteEntry upload(HashingFileSource& source, std::stop_token stop) override;
    bool uploadReturnsListedToken() const override { return !options_.uploadTokensDiffer; }
    int transfersPerLane() const override { return options_.transfersPerLane; }
    std::vector<RemoteEntry> listFolder(const std::string& folder, std::stop_token stop) override;
    void openDownload(const std::string& relPath, const ByteSink& sink,
                      std::stop_token stop) override;
    void openDownloadOfSize(const std::string& relPath, std::int64_t listedSize,
                            const ByteSink& sink, std::stop_token stop) override;
    void deleteFile(const std::string& relPath, std::stop_token stop) override;
    std::optional<RemoteEntry> entryAt(const std::string& relPath, std::stop_token stop) override;
    std::vector<std::string> removeStaleTemporaryFiles(
        std::chrono::system_clock::time_point olderThan, std::stop_token stop) override;

private:
    struct StoredFile {
        std::shared_ptr<const std::string> content;
        std::optional<std::int64_t> modifiedMs;
        std::optional<std::string> checksum;
        std::optional<std::string> versionToken;
    };

    // Counts the call, records it and answers the failure that it must meet.
    std::optional<FakeFailure> beginCall(FakeOp op, const std::string& relPath,
                                         std::optional<std::int64_t> listedSize = std::nullopt);
    void download(const std::string& relPath, std::optional<std::int64_t> listedSize,
                  const ByteSink& sink, std::stop_token stop);
    [[noreturn]] static void fail(const FakeFailure& failure, const std::string& relPath);
    void wait(std::chrono::milliseconds delay, const std::stop_token& stop) const;
    RemoteEntry store(const std::string& relPath, std::string content,
                      std::optional<std::int64_t> modifiedMs);
    RemoteEntry entryOf(const std::string& relPath, const StoredFile& file) const;

    class TransferScope;

    const FakeProviderOptions options_;
    mutable std::mutex mutex_;
    mutable std::condition_variable_any wakeup_;  // never notified: latency waits only
    std::map<std::string, StoredFile> files_;
    std::optional<std::string> layoutMarker_;
    std::vector<RemoteEntry> listingExtras_;
    bool rootMissing_ = false;
    bool hidesDotNames_ = false;
    std::function<void(const std::string&)> beforeUploadReads_;
    std::map<std::string, std::shared_ptr<const std::string>> served_;
    std::int64_t bytesDelivered_ = 0;
    std::map<std::string, std::chrono::system_clock::time_point> temporaries_;
    std::vector<FakeFailure> failures_;
    std::vector<FakeCall> calls_;
    std::map<std::pair<FakeOp, std::string>, int> callNumbers_;
    std::uint64_t generation_ = 0;
    int inFlight_ = 0;
    int maxInFlight_ = 0;
};

}  // namespace wendlemark::testkit
