#include "apply/op_context_p.h"
#include "provider/hashing_file_source.h"
#include "scan/rel_path.h"
#include "util/errors.h"

namespace wendlemark::apply_detail {

IndexEntry uploadOnce(const OpContext& ctx, const SyncOp& op, const std::string& relPath) {
    const std::int64_t now = wallClockMs();
    const std::string path = localPathFor(ctx.folder.root(), relPath);
    // The size and time are read before the bytes: a change while they are
    // sent then shows as a change on the next run instead of being covered
    // by this row.
    const std::optional<LocalFileFacts> facts = ctx.folder.regularFileFacts(relPath);
    if (!facts)
        throw PathNotFoundError("Local file does not exist", path);
    ProgressMeter meter(op, ctx.sink);
    HashingFileSource source(path, relPath, facts->size,
                             [&meter](std::int64_t bytesRead) { meter.update(bytesRead); });
    const RemoteEntry stored = ctx.provider.upload(source, ctx.stop);  // throw
    return IndexEntry{relPath,      facts->size,         facts->modifiedMicros,
                      source.md5(), stored.versionToken, now};
}

void runUpload(const OpContext& ctx, const SyncOp& op, OpEffects& effects) {
    IndexEntry row = withRetry([&] { return uploadOnce(ctx, op, op.relPath); }, ctx.transientTest(),
                               ctx.stop, ctx.retry);
    // Recorded even when stop was requested meanwhile: the remote side holds
    // the file now, and the next run must know it came from here.
    effects.upsert(std::move(row));
}

}  // namespace wendlemark::apply_detail
