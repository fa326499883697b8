#include "apply/op_context_p.h"
#include "util/errors.h"

namespace wendlemark::apply_detail {

IndexEntry downloadOnce(const OpContext& ctx, const SyncOp& op, const std::string& relPath) {
    const std::int64_t now = wallClockMs();
    LocalFolder::Download download = ctx.folder.beginDownload(relPath);  // throw FileSystemError
    ProgressMeter meter(op, ctx.sink);
    ctx.provider.openDownload(
        relPath,
        [&](const char* data, std::size_t size) {
            if (ctx.stop.stop_requested())
                throw CancelledError();
            download.write(data, size);  // throw FileSystemError
            meter.update(download.bytesWritten());
        },
        ctx.stop);  // throw
    // A stop that came with the last chunk still leaves the target alone.
    if (ctx.stop.stop_requested())
        throw CancelledError();
    const LocalFileFacts facts = download.commit();  // throw FileSystemError
    const auto entry = ctx.remote.find(relPath);
    std::optional<std::string> token =
        entry == ctx.remote.end() ? std::nullopt : entry->second.versionToken;
    return IndexEntry{relPath,        facts.size,       facts.modifiedMicros,
                      download.md5(), std::move(token), now};
}

void runDownload(const OpContext& ctx, const SyncOp& op, OpEffects& effects) {
    IndexEntry row = withRetry([&] { return downloadOnce(ctx, op, op.relPath); },
                               ctx.transientTest(), ctx.stop, ctx.retry);
    effects.upsert(std::move(row));
}

}  // namespace wendlemark::apply_detail
