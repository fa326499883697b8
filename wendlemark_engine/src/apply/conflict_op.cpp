#include "apply/op_context_p.h"
#include "provider/hashing_file_source.h"
#include "util/errors.h"
#include "util/text.h"

namespace wendlemark::apply_detail {
namespace {

constexpr std::string_view kCopyPathTaken =
    "Cannot keep the local version: the conflict copy's path already holds a file that this run "
    "did not make: ";

// The row that records the local file at relPath as in step with the remote
// version, when its content is exactly what `fetched` holds; none when the
// contents differ or there is no local file.
std::optional<IndexEntry> rowWhenContentsEqual(const OpContext& ctx, const std::string& relPath,
                                               const LocalFolder::Download& fetched,
                                               std::int64_t now) {
    std::optional<LocalReadFile> file;
    try {
        file.emplace(ctx.folder.openRead(relPath));  // throw FileSystemError
    } catch (const PathNotFoundError&) {
        return std::nullopt;  // the local version is gone: nothing to keep
    }
    // Facts before the bytes: a change while they are read shows on the
    // next run instead of being covered by this row.
    const LocalFileFacts facts = file->facts();     // throw FileSystemError
    std::string hash = md5OfFile(*file, ctx.stop);  // throw FileSystemError, CancelledError
    if (hash != fetched.md5())
        return std::nullopt;
    const auto entry = ctx.remote.find(relPath);
    std::optional<std::string> token =
        entry == ctx.remote.end() ? std::nullopt : entry->second.versionToken;
    return IndexEntry{relPath,         facts.size,       facts.modifiedMicros,
                      std::move(hash), std::move(token), now};
}

}  // namespace

// Keeps this device's version beside the file, on both sides, and then
// takes the remote version at the file's path:
//   1. the remote version is downloaded into the file's temporary file;
//   2. when it holds exactly the local content (both sides took the same
//      file, say when a run ended between a transfer and its index row),
//      there is no conflict: the local file stays and gets its row;
//   3. otherwise the local file moves to the copy's path (never over
//      anything there), and the copy is uploaded; only now, with the copy on
//      both sides, is the conflict recorded, so resolving it can never
//      delete the only copy of an edit;
//   4. the downloaded version moves to the file's path.
// A retried attempt resumes where the failed one stopped, so nothing is
// transferred twice. A file at the copy's path is taken as the copy only
// when this operation moved it there: one that appeared after the scan fails
// the operation and is left alone, as is the local file, so the next run
// plans again with a free name. When the operation fails (or stops) before
// the copy is uploaded, the local file moves back, so that nothing of the
// conflict is left half-done.
void runConflict(const OpContext& ctx, const SyncOp& op, OpEffects& effects) {
    if (!op.conflictRelPath)
        throw StateError("conflict operation without a copy path: " + op.relPath);
    const std::string& copy = *op.conflictRelPath;
    std::optional<LocalFolder::Download> fetched;
    bool moved = false;
    bool copyUploaded = false;
    const auto attempt = [&]() -> IndexEntry {
        // One time for every row of the attempt.
        const std::int64_t now = currentTimeMs();
        if (!fetched)
            fetched.emplace(fetchOnce(ctx, op, op.relPath));  // throw
        if (!copyUploaded) {
            if (!moved) {
                // throw FileSystemError
                if (auto same = rowWhenContentsEqual(ctx, op.relPath, *fetched, now))
                    return std::move(*same);
                switch (ctx.folder.renameNoReplace(op.relPath, copy)) {  // throw FileSystemError
                    case LocalFolder::RenameResult::renamed:
                        moved = true;
                        break;
                    case LocalFolder::RenameResult::sourceMissing:
                        break;  // the local version is gone: nothing to keep
                    case LocalFolder::RenameResult::targetTaken:
                        throw StateError(std::string(kCopyPathTaken) + printableName(copy));
                }
            }
            if (moved) {
                Uploaded copyUpload = uploadOnce(ctx, op, copy, now);  // throw
                copyUploaded = true;
                effects.conflict = ConflictRecord{op.relPath, copy, ctx.pairing.deviceName};
                effects.uploaded(std::move(copyUpload.row));
                effects.bytesMoved += copyUpload.bytesSent;
            }
        }
        try {
            fetched->commit();  // throw FileSystemError
        } catch (...) {
            fetched.reset();  // a later attempt fetches afresh
            throw;
        }
        return downloadedRow(ctx, op.relPath, *fetched, now);
    };
    try {
        IndexEntry row = withRetry(attempt, ctx.transientTest(), ctx.stop, ctx.retry);
        effects.upsert(std::move(row));
        // The remote version came down also when it matched the local one.
        effects.bytesMoved += fetched->bytesWritten();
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
