#include "apply/op_context_p.h"
#include "provider/hashing_file_source.h"
#include "util/errors.h"

namespace wendlemark::apply_detail {

Uploaded uploadOnce(const OpContext& ctx, const SyncOp& op, const std::string& relPath,
                    std::int64_t now) {
    // Opened once, without following a link anywhere below the root: the
    // size, the time, the bytes sent and their hash all come from this one
    // descriptor, so a folder swapped for a link after the plan cannot make
    // the upload read from outside the pairing's folder.
    auto file = std::make_shared<const LocalReadFile>(
        ctx.folder.openRead(relPath));  // throw FileSystemError
    // The size and time are read before the bytes: a change while they are
    // sent then shows as a change on the next run instead of being covered
    // by this row.
    const LocalFileFacts facts = file->facts();  // throw FileSystemError
    ProgressMeter meter(op, ctx.sink);
    HashingFileSource source(std::move(file), relPath, facts.size,
                             [&meter](std::int64_t bytesRead) { meter.update(bytesRead); });
    const RemoteEntry stored = ctx.provider.upload(source, ctx.stop);  // throw
    return Uploaded{IndexEntry{relPath, facts.size, facts.modifiedMicros, source.md5(),
                               stored.versionToken, now},
                    source.bytesRead()};
}

void runUpload(const OpContext& ctx, const SyncOp& op, OpEffects& effects) {
    Uploaded uploaded = withRetry([&] { return uploadOnce(ctx, op, op.relPath, currentTimeMs()); },
                                  ctx.transientTest(), ctx.stop, ctx.retry);
    // Recorded even when stop was requested meanwhile: the remote side holds
    // the file now, and the next run must know it came from here.
    effects.uploaded(std::move(uploaded.row));
    effects.bytesMoved += uploaded.bytesSent;
}

}  // namespace wendlemark::apply_detail
