#include "apply/op_context_p.h"
#include "util/errors.h"

namespace wendlemark::apply_detail {
namespace {

constexpr std::string_view kCopyPathTaken =
    "Cannot keep the local version: the conflict copy's path already holds a file that this run "
    "did not make: ";

}  // namespace

// Keeps this device's version beside the file, on both sides, and then
// takes the remote version at the file's path:
//   1. the local file moves to the copy's path (never over anything there);
//   2. the copy is uploaded; only now, with the copy on both sides, is the
//      conflict recorded, so resolving it can never delete the only copy of
//      an edit;
//   3. the remote version is downloaded to the path.
// A retried attempt resumes where the failed one stopped. A file at the
// copy's path is taken as the copy only when this operation moved it there:
// one that appeared after the scan fails the operation and is left alone,
// as is the local file, so the next run plans again with a free name. When
// the operation fails (or stops) before the copy is uploaded, the local
// file moves back, so that nothing of the conflict is left half-done.
void runConflict(const OpContext& ctx, const SyncOp& op, OpEffects& effects) {
    if (!op.conflictRelPath)
        throw StateError("conflict operation without a copy path: " + op.relPath);
    const std::string& copy = *op.conflictRelPath;
    bool moved = false;
    bool copyUploaded = false;
    const auto attempt = [&] {
        if (!copyUploaded) {
            if (!moved) {
                switch (ctx.folder.renameNoReplace(op.relPath, copy)) {  // throw FileSystemError
                    case LocalFolder::RenameResult::renamed:
                        moved = true;
                        break;
                    case LocalFolder::RenameResult::sourceMissing:
                        break;  // the local version is gone: nothing to keep
                    case LocalFolder::RenameResult::targetTaken:
                        throw StateError(std::string(kCopyPathTaken) + copy);
                }
            }
            if (moved) {
                IndexEntry copyRow = uploadOnce(ctx, op, copy);  // throw
                copyUploaded = true;
                effects.conflict = ConflictRecord{op.relPath, copy, ctx.pairing.deviceName};
                effects.upsert(std::move(copyRow));
            }
        }
        return downloadOnce(ctx, op, op.relPath);  // throw
    };
    try {
        IndexEntry row = withRetry(attempt, ctx.transientTest(), ctx.stop, ctx.retry);
        effects.upsert(std::move(row));
    } catch (...) {
        if (moved && !copyUploaded) {
            try {
                ctx.folder.renameNoReplace(copy, op.relPath);
            } catch (...) {
                // The edit is safe under the copy's name; the next run uploads it.
            }
        }
        throw;
    }
}

}  // namespace wendlemark::apply_detail
