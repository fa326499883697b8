#include "apply/op_context_p.h"
#include "util/errors.h"

namespace wendlemark::apply_detail {

LocalFolder::Download fetchOnce(const OpContext& ctx, const SyncOp& op,
                                const std::string& relPath) {
    // The listing's size is the check where the storage gave one; without
    // it the transfer's own length (an HTTP Content-Length) is all there is.
    const auto entry = ctx.remote.find(relPath);
    std::optional<std::int64_t> expected;
    if (entry != ctx.remote.end() && entry->second.sizeKnown)
        expected = entry->second.size;
    LocalFolder::Download download =
        ctx.folder.beginDownload(relPath, expected);  // throw FileSystemError
    ProgressMeter meter(op, ctx.sink);
    const ByteSink sink = [&](const char* data, std::size_t size) {
        throwIfStopped(ctx.stop);
        download.write(data, size);  // throw FileSystemError, DownloadSizeError
        meter.update(download.bytesWritten());
    };
    // Checked against the listing where the reply says what it carries;
    // nothing reaches the target before the check passed.
    if (entry != ctx.remote.end())
        ctx.provider.openListedDownload(entry->second, sink, ctx.stop);  // throw
    else
        ctx.provider.openDownload(relPath, sink, ctx.stop);  // throw
    // A stop that came with the last chunk still leaves the target alone.
    throwIfStopped(ctx.stop);
    download.finishWriting();  // throw DownloadSizeError, FileSystemError
    return download;
}

IndexEntry downloadedRow(const OpContext& ctx, const std::string& relPath,
                         const LocalFolder::Download& download, std::int64_t now) {
    const auto entry = ctx.remote.find(relPath);
    std::optional<std::string> token =
        entry == ctx.remote.end() ? std::nullopt : entry->second.versionToken;
    return IndexEntry{relPath,        download.facts().size, download.facts().modifiedMicros,
                      download.md5(), std::move(token),      now};
}

void runDownload(const OpContext& ctx, const SyncOp& op, OpEffects& effects) {
    std::unique_ptr<LocalFolder::Download> fetched;
    IndexEntry row = withRetry(
        [&] {
            const std::int64_t now = currentTimeMs();
            fetched.reset();
            auto download =
                std::make_unique<LocalFolder::Download>(fetchOnce(ctx, op, op.relPath));  // throw
            IndexEntry r = downloadedRow(ctx, op.relPath, *download, now);
            fetched = std::move(download);
            return r;
        },
        ctx.transientTest(), ctx.stop, ctx.retry);
    // The target is untouched until the download is committed: the fsync
    // and the rename are the executor's, which writes the row only after both.
    effects.bytesMoved += fetched->bytesWritten();
    effects.upsert(std::move(row));
    effects.awaitingCommit = std::move(fetched);
}

}  // namespace wendlemark::apply_detail
