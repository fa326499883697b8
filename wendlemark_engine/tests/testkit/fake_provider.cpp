/*
 * Keeps a remote storage in memory and acts out provider calls on it. Calls that can be made to
 * fail share one order: beginCall records the call and picks a failure, wait spends the latency or
 * gives way to a stop, and then fail throws or the work is done. Transfers also hold a
 * TransferScope and wait before each chunk. Both uploads and putFile end in store, which assigns
 * checksum and token. One non-recursive mutex guards the mutable state: store, wait and beginCall
 * lock it themselves, while entryOf relies on its caller's lock.
 */
#include "testkit/fake_provider.h"

#include <algorithm>
#include <utility>

#include "provider/upload_token.h"
#include "util/clock.h"
#include "util/errors.h"
#include "util/md5.h"

namespace wendlemark::testkit {

// Counts an upload or download as in progress for its lifetime.
class FakeProvider::TransferScope {
public:
    explicit TransferScope(FakeProvider& provider) : provider_(provider) {
        std::lock_guard lock(provider_.mutex_);
        // The increment comes first, so the peak includes the new transfer: with two running and a
        // peak of 2, both become 3.
        provider_.maxInFlight_ = std::max(provider_.maxInFlight_, ++provider_.inFlight_);
    }
    // Runs on exceptions as well, so a failed or stopped transfer does not stay counted.
    ~TransferScope() {
        std::lock_guard lock(provider_.mutex_);
        --provider_.inFlight_;
    }
    // A copy would count down twice for a single count up.
    TransferScope(const TransferScope&) = delete;
    TransferScope& operator=(const TransferScope&) = delete;

private:
    FakeProvider& provider_;
};

FakeProvider::FakeProvider(FakeProviderOptions options) : options_(options) {
    // With a chunk size of 0 the download loop would send nothing and never advance.
    if (options_.chunkSize == 0)
        throw ArgumentError("Must be positive", "chunkSize", 0);
}

RemoteEntry FakeProvider::putFile(const std::string& relPath, std::string content,
                                  std::optional<std::int64_t> modifiedMs) {
    // Goes through store like an upload, so it also uses up a version number when tokens are on.
    return store(relPath, std::move(content), modifiedMs ? modifiedMs : currentTimeMs());
}

void FakeProvider::removeFile(const std::string& relPath) {
    std::lock_guard lock(mutex_);
    files_.erase(relPath);
}

// Answers the stored content even when serveOnDownload has set something else for the path.
std::optional<std::string> FakeProvider::content(const std::string& relPath) const {
    std::lock_guard lock(mutex_);
    const auto it = files_.find(relPath);
    if (it == files_.end())
        return std::nullopt;
    return *it->second.content;
}

std::optional<RemoteEntry> FakeProvider::entry(const std::string& relPath) const {
    std::lock_guard lock(mutex_);
    const auto it = files_.find(relPath);
    if (it == files_.end())
        return std::nullopt;
    return entryOf(relPath, it->second);
}

std::vector<std::string> FakeProvider::paths() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.reserve(files_.size());
    for (const auto& [path, file] : files_)
        out.push_back(path);
    return out;
}

std::optional<std::string> FakeProvider::layoutMarker() const {
    std::lock_guard lock(mutex_);
    return layoutMarker_;
}

void FakeProvider::addListingEntry(RemoteEntry entry) {
    std::lock_guard lock(mutex_);
    listingExtras_.push_back(std::move(entry));
}

void FakeProvider::setRootMissing(bool missing) {
    std::lock_guard lock(mutex_);
    rootMissing_ = missing;
}

// Stays in force through later uploads of the path. It takes effect only while the path is also
// stored, since download looks there first.
void FakeProvider::serveOnDownload(const std::string& relPath, std::string content) {
    std::lock_guard lock(mutex_);
    served_[relPath] = std::make_shared<const std::string>(std::move(content));
}

// An empty function removes the hook.
void FakeProvider::beforeUploadReads(std::function<void(const std::string& relPath)> hook) {
    std::lock_guard lock(mutex_);
    beforeUploadReads_ = std::move(hook);
}

std::int64_t FakeProvider::bytesDelivered() const {
    std::lock_guard lock(mutex_);
    return bytesDelivered_;
}

void FakeProvider::addTemporaryFile(const std::string& relPath,
                                    std::chrono::system_clock::time_point modified) {
    std::lock_guard lock(mutex_);
    temporaries_[relPath] = modified;
}

std::vector<std::string> FakeProvider::temporaryFiles() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [path, modified] : temporaries_)
        out.push_back(path);
    return out;
}

std::vector<std::string> FakeProvider::removeStaleTemporaryFiles(
    std::chrono::system_clock::time_point olderThan, std::stop_token stop) {
    throwIfStopped(stop);
    std::lock_guard lock(mutex_);
    std::vector<std::string> removed;
    for (auto it = temporaries_.begin(); it != temporaries_.end();) {
        // Strictly older: a file changed exactly at olderThan is kept.
        if (it->second < olderThan) {
            removed.push_back(it->first);
            // Erasing invalidates the iterator, so the loop goes on from the one that erase
            // returns.
            it = temporaries_.erase(it);
        } else {
            ++it;
        }
    }
    return removed;
}

void FakeProvider::injectFailure(FakeFailure failure) {
    std::lock_guard lock(mutex_);
    failures_.push_back(std::move(failure));
}

// Leaves the call numbers alone. After two uploads of a.txt the next one is number 3, so a failure
// injected now with fromCall 1 and times 1 would not hit it.
void FakeProvider::clearFailures() {
    std::lock_guard lock(mutex_);
    failures_.clear();
}

std::vector<FakeCall> FakeProvider::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

int FakeProvider::callCount(FakeOp op, std::string_view relPath) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const FakeCall& call) {
        return call.op == op && (relPath.empty() || call.relPath == relPath);
    }));
}

int FakeProvider::maxConcurrentTransfers() const {
    std::lock_guard lock(mutex_);
    return maxInFlight_;
}

// Does not go through beginCall, so it is not recorded and injected failures do not reach it.
void FakeProvider::testConnection(std::stop_token stop) {
    wait(options_.callLatency, stop);
    std::lock_guard lock(mutex_);
    if (rootMissing_)
        throw RemoteRootMissingError("fake-root");
}

void FakeProvider::ensureLayoutVersion(int version, std::stop_token stop) {
    // The failure is chosen here but thrown after the wait, before any state changes, so a failed
    // call leaves marker and root as they were.
    const auto failure = beginCall(FakeOp::ensureLayoutVersion, {});
    wait(options_.callLatency, stop);
    if (failure)
        fail(*failure, remote_layout::kFormatFile.data());
    std::lock_guard lock(mutex_);
    layoutMarker_ = std::to_string(version) + "\n";
    rootMissing_ = false;  // writing the marker creates the root, as on SFTP and S3
}

std::vector<RemoteEntry> FakeProvider::list(std::stop_token stop) {
    const auto failure = beginCall(FakeOp::list, {});
    wait(options_.callLatency, stop);
    if (failure)
        fail(*failure, "");
    std::lock_guard lock(mutex_);
    // Checked after the injected failure, which therefore wins when both apply.
    if (rootMissing_)
        throw RemoteRootMissingError("fake-root");
    std::vector<RemoteEntry> out;
    out.reserve(files_.size() + listingExtras_.size());
    for (const auto& [path, file] : files_)
        out.push_back(entryOf(path, file));
    // Added as given: a path that is also stored appears twice, and the sizes option does not
    // touch these entries.
    out.insert(out.end(), listingExtras_.begin(), listingExtras_.end());
    return out;
}

std::vector<RemoteEntry> FakeProvider::listFolder(const std::string& folder, std::stop_token stop) {
    const auto failure = beginCall(FakeOp::listFolder, folder);
    wait(options_.callLatency, stop);
    if (failure)
        fail(*failure, folder);
    std::lock_guard lock(mutex_);
    std::vector<RemoteEntry> out;
    for (const auto& [path, file] : files_) {
        // Matches the folder by equality, not by prefix. Extra listing entries and a missing root
        // play no part here.
        if (folderOfRelPath(path) == folder)
            out.push_back(entryOf(path, file));
    }
    return out;
}

ProviderCapabilities FakeProvider::capabilities() const {
    return options_.checksums ? ProviderCapabilities{true, ChecksumKind::md5}
                              : ProviderCapabilities{false, ChecksumKind::none};
}

bool FakeProvider::isTransientError(const std::exception& error) const {
    // Only the injected type counts as transient; any other SocketError is answered with false.
    return dynamic_cast<const FakeTransientError*>(&error) != nullptr;
}

RemoteEntry FakeProvider::upload(HashingFileSource& source, std::stop_token stop) {
    const std::string relPath = source.relPath();
    const auto failure = beginCall(FakeOp::upload, relPath);
    // Opened before the latency wait, so transfers that are merely waiting already count as
    // concurrent.
    TransferScope scope(*this);
    wait(options_.callLatency, stop);
    if (failure && failure->afterBytes <= 0)
        fail(*failure, relPath);

    std::function<void(const std::string&)> hook;
    {
        // The hook is copied under the lock and called without it, so it can call back into this
        // provider, for instance putFile, without a deadlock.
        std::lock_guard lock(mutex_);
        hook = beforeUploadReads_;
    }
    if (hook)
        hook(relPath);
    // Collected apart from the stored files: a failure, a stop or a read error midway leaves the
    // previous version in place.
    std::string received;
    std::vector<char> buffer(options_.chunkSize);
    auto reader = source.openRead();  // throw: local file cannot be opened
    for (;;) {
        wait(options_.chunkLatency, stop);
        const std::size_t n = reader.read(buffer.data(), buffer.size());  // throw: local read
        if (n == 0)
            break;
        received.append(buffer.data(), n);
        // Checked after a whole read, so it can overshoot: with reads of 4 bytes and afterBytes 6,
        // the upload fails once 8 have arrived.
        if (failure && static_cast<std::int64_t>(received.size()) >= failure->afterBytes) {
            fail(*failure, relPath);
        }
    }
    // A failure planned after more bytes than the file holds still fails.
    if (failure)
        fail(*failure, relPath);
    RemoteEntry stored = store(relPath, std::move(received), currentTimeMs());
    // Changes only the returned copy. The caller may get "v3+1s" while listings go on reporting
    // "v3".
    if (options_.uploadTokensDiffer && stored.versionToken)
        *stored.versionToken += "+1s";
    return stored;
}

void FakeProvider::openDownload(const std::string& relPath, const ByteSink& sink,
                                std::stop_token stop) {
    download(relPath, std::nullopt, sink, stop);
}

// The listed size is only recorded with the call; it is not compared with what is sent.
void FakeProvider::openDownloadOfSize(const std::string& relPath, std::int64_t listedSize,
                                      const ByteSink& sink, std::stop_token stop) {
    download(relPath, listedSize, sink, stop);
}

void FakeProvider::download(const std::string& relPath, std::optional<std::int64_t> listedSize,
                            const ByteSink& sink, std::stop_token stop) {
    const auto failure = beginCall(FakeOp::openDownload, relPath, listedSize);
    TransferScope scope(*this);
    wait(options_.callLatency, stop);
    if (failure && failure->afterBytes <= 0)
        fail(*failure, relPath);

    // Shares ownership of the bytes, so an upload or delete of the same path during the transfer
    // does not disturb what is being streamed.
    std::shared_ptr<const std::string> content;
    {
        std::lock_guard lock(mutex_);
        const auto it = files_.find(relPath);
        if (it == files_.end()) {
            throw PathNotFoundError("Remote file does not exist", relPath);
        }
        content = it->second.content;
        if (const auto served = served_.find(relPath); served != served_.end())
            content = served->second;
    }
    std::size_t sent = 0;
    while (sent < content->size()) {
        wait(options_.chunkLatency, stop);
        std::size_t n = std::min(options_.chunkSize, content->size() - sent);
        if (failure) {
            // The cast cannot wrap, because a limit of zero or less has already failed above.
            const auto limit = static_cast<std::size_t>(failure->afterBytes);
            if (sent >= limit)
                fail(*failure, relPath);
            // Cuts the chunk so that the sink gets exactly afterBytes: with chunks of 4 and a
            // limit of 6 it takes 4, then 2, and the next round fails.
            n = std::min(n, limit - sent);
        }
        // Called without the lock, so the sink may use this provider. If it throws, the chunk is
        // not counted as delivered.
        sink(content->data() + sent, n);  // throw: the consumer's own failure
        sent += n;
        std::lock_guard lock(mutex_);
        bytesDelivered_ += static_cast<std::int64_t>(n);
    }
    // Reached when the content ends at or before the limit, including empty content, for which the
    // sink is never called.
    if (failure)
        fail(*failure, relPath);
}

void FakeProvider::deleteFile(const std::string& relPath, std::stop_token stop) {
    const auto failure = beginCall(FakeOp::deleteFile, relPath);
    wait(options_.callLatency, stop);
    if (failure)
        fail(*failure, relPath);
    std::lock_guard lock(mutex_);
    // Deleting a path that is not stored succeeds without effect.
    files_.erase(relPath);
}

std::optional<FakeFailure> FakeProvider::beginCall(FakeOp op, const std::string& relPath,
                                                   std::optional<std::int64_t> listedSize) {
    std::lock_guard lock(mutex_);
    calls_.push_back(FakeCall{op, relPath, listedSize});
    // A new key starts at 0, so the first call is number 1. Each pair of operation and path has
    // its own count: a failure without a path and with fromCall 2 hits the second call of each
    // path, not the second call overall.
    const int number = ++callNumbers_[{op, relPath}];
    for (const FakeFailure& failure : failures_) {
        if (failure.op != op || (failure.relPath && *failure.relPath != relPath))
            continue;
        if (number < failure.fromCall)
            continue;
        // With fromCall 2 and times 3, calls 2, 3 and 4 fail and call 5 passes.
        if (failure.times > 0 && number >= failure.fromCall + failure.times)
            continue;
        // The first match in order of injection wins. It is returned as a copy, so the caller can
        // throw it later, after the lock is gone and even if the list was cleared meanwhile.
        return failure;
    }
    return std::nullopt;
}

void FakeProvider::fail(const FakeFailure& failure, const std::string& relPath) {
    const std::string message =
        "injected " + std::string(toName(failure.op)) + " failure for '" + relPath + "'";
    if (failure.kind == FakeFailureKind::transient)
        throw FakeTransientError(message);
    throw FakePermanentError(message);
}

void FakeProvider::wait(std::chrono::milliseconds delay, const std::stop_token& stop) const {
    throwIfStopped(stop);
    if (delay.count() <= 0)
        return;
    // The wait releases the mutex, so the delays of concurrent transfers overlap instead of adding
    // up.
    std::unique_lock lock(mutex_);
    // Returns early only when stop is requested: nothing else notifies.
    wakeup_.wait_for(lock, stop, delay, [] { return false; });
    lock.unlock();
    // A stop during the delay ends the wait early; this second check gives it the same outcome as
    // a stop before it.
    throwIfStopped(stop);
}

RemoteEntry FakeProvider::store(const std::string& relPath, std::string content,
                                std::optional<std::int64_t> modifiedMs) {
    StoredFile file;
    // Hashing is done before the lock is taken, so large files do not hold up other calls. It must
    // also come before the content is moved away below.
    if (options_.checksums && options_.opaqueChecksums) {
        const std::string salted = "encrypted:" + content;
        file.checksum = Md5::ofBytes(salted.data(), salted.size());
    } else if (options_.checksums) {
        file.checksum = Md5::ofBytes(content.data(), content.size());
    }
    file.content = std::make_shared<const std::string>(std::move(content));
    file.modifiedMs = modifiedMs;
    std::lock_guard lock(mutex_);
    if (options_.versionTokens)
        file.versionToken = "v" + std::to_string(++generation_);
    // Replaces any numbered token. Storing the same content again then gives the same token,
    // whereas numbered ones change with each write.
    if (options_.checksums && options_.opaqueChecksums)
        file.versionToken = file.checksum;
    auto& slot = files_[relPath];
    slot = std::move(file);
    // Built while the lock is still held, so the entry describes this write and not a later one to
    // the same path.
    return entryOf(relPath, slot);
}

RemoteEntry FakeProvider::entryOf(const std::string& relPath, const StoredFile& file) const {
    RemoteEntry entry{relPath, static_cast<std::int64_t>(file.content->size()), file.modifiedMs,
                      file.checksum, file.versionToken};
    // The zero is only a filler: sizeKnown tells it apart from a file that is really empty.
    if (!options_.sizes) {
        entry.size = 0;
        entry.sizeKnown = false;
    }
    return entry;
}

}  // namespace wendlemark::testkit
