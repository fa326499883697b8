#include "apply/op_context_p.h"

namespace wendlemark::apply_detail {

void runDeleteRemote(const OpContext& ctx, const SyncOp& op) {
    withRetry([&] { ctx.provider.deleteFile(op.relPath, ctx.stop); }, ctx.transientTest(), ctx.stop,
              ctx.retry);
    ctx.removeRow(op.relPath);  // throw SqliteError
}

void runDeleteLocal(const OpContext& ctx, const SyncOp& op) {
    // A file that is already gone counts as deleted. Folders that become
    // empty stay.
    withRetry([&] { ctx.folder.removeFile(op.relPath); }, ctx.transientTest(), ctx.stop, ctx.retry);
    ctx.removeRow(op.relPath);  // throw SqliteError
}

}  // namespace wendlemark::apply_detail
