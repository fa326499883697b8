// Carries out the user's choice for a conflict copy, on the pairing's local
// folder and on its remote storage.
//
// Threads. The calls block on the file system and the provider: run them on
// a worker (runConflictResolution), never on the main thread. The resolver
// holds no state, so any thread may use it.
//
// Paths. Rows come from the database; a row whose two paths are not safe
// relative paths, or are one and the same path, is refused before anything
// is touched: keepTheirs deletes the copy, and a copy that named the file
// itself would delete the only version left. Local work goes through
// LocalFolder, so nothing is reached through a symbolic link.
//
// The index. Given the pairing's sync index, the resolver records there what
// both sides hold for each path it settled, as a run would have after
// transferring it, so that the next run finds nothing to do for it: the
// file's row after keepMine (the local file's size, time and MD5, the
// uploaded version's token), and no row for a conflict copy that keepMine
// or keepTheirs removed from both sides. keepBoth leaves the rows the run
// wrote for both files. A row that cannot be written is logged and the
// resolution still counts: its files are settled, and the next run then
// compares the contents once more. The resolver never touches the database.
#pragma once

#include <cstdint>
#include <map>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/conflict_resolution.h"
#include "data/conflict_row.h"
#include "index/index_store.h"
#include "provider/remote_provider.h"

namespace wendlemark {

namespace conflict_resolver_messages {
// The argument error of a row whose paths could reach beyond the pairing or
// name the same file.
inline constexpr std::string_view kUnsafePaths = "Conflict paths must be safe and distinct";
}  // namespace conflict_resolver_messages

// What resolveAll did.
struct ConflictResolutionResult {
    // A failed row's relPath and the first line of its error's text form
    // (at most kFailureTextUnits UTF-16 units), in the order the rows failed;
    // a path that failed twice keeps its first place and its latest text.
    std::vector<std::pair<std::string, std::string>> failures;
    // A resolved row's id and the choice applied to it.
    std::map<std::int64_t, ConflictResolution> resolved;
};

// Where a resolution records the paths it settled: the sync index, for
// one pairing's rows. The store belongs to the resolving thread.
struct ResolutionIndex {
    IndexStore& store;
    std::string pairingId;
};

class ConflictResolver {
public:
    static constexpr std::size_t kFailureTextUnits = 160;

    // keepTheirs: deletes the local copy when it is there, then the remote
    // copy. keepMine: uploads the local copy to the file's own path, moves
    // the local copy over the local file when it is still there, then
    // deletes the remote copy. keepBoth: nothing. Stops at the first failing
    // step; what was done before it stays done (a keepMine whose move failed
    // leaves the uploaded content remotely and the local copy in place). A
    // keepMine whose local copy is missing fails when the upload reads it.
    // With `index`, each settled path's row is written as soon as both sides
    // hold their final state (see the header's comment).
    // throw ArgumentError (kUnsafePaths), FileSystemError, what the
    // provider's upload and deleteFile throw, CancelledError
    static void resolve(const std::string& localRoot, RemoteProvider& provider,
                        ConflictResolution resolution, const ConflictRow& row,
                        const ResolutionIndex* index = nullptr, std::stop_token stop = {});

    // resolve for every row whose id has a choice, one row at a time in the
    // rows' order; rows without a choice are left alone. A row's failure is
    // recorded and the next row follows. Once stop is requested, the rows
    // not yet begun are left alone too, and what was done is answered.
    // Never throws for a row's failure.
    static ConflictResolutionResult resolveAll(
        const std::map<std::int64_t, ConflictResolution>& choices, const std::string& localRoot,
        RemoteProvider& provider, const std::vector<ConflictRow>& rows,
        const ResolutionIndex* index = nullptr, std::stop_token stop = {});
};

}  // namespace wendlemark
