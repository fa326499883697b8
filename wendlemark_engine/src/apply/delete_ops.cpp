#include "apply/op_context_p.h"

namespace wendlemark::apply_detail {

void runDeleteRemote(const OpContext& ctx, const SyncOp& op, OpEffects& effects) {
    withRetry([&] { ctx.provider.deleteFile(op.relPath, ctx.stop); }, ctx.transientTest(), ctx.stop,
              ctx.retry);
    effects.remove(op.relPath);
}

void runDeleteLocal(const OpContext& ctx, const SyncOp& op, OpEffects& effects) {
    // A file that is already gone counts as deleted. Folders that become
    // empty stay.
    withRetry([&] { ctx.folder.removeFile(op.relPath); }, ctx.transientTest(), ctx.stop, ctx.retry);
    effects.remove(op.relPath);
}

}  // namespace wendlemark::apply_detail
