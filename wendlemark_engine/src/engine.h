#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string_view>

#include "apply/with_retry.h"
#include "index/index_store.h"
#include "model/pairing_config.h"
#include "model/sync_event.h"
#include "provider/remote_provider.h"

namespace wendlemark {

// The report note that names a local file the run leaves out because its
// name cannot travel (it holds a "\", which no remote path may carry).
inline constexpr std::string_view kUnsafeLocalNameNotePrefix = "not synced (unsafe name): ";
// The report notes that name the temporary files of unfinished transfers
// that a run removed, locally and on the remote side.
inline constexpr std::string_view kRemovedTemporaryNotePrefix = "removed stale temporary file: ";
inline constexpr std::string_view kRemovedRemoteTemporaryNotePrefix =
    "removed stale remote temporary file: ";
// Temporary files that have not changed for this long belong to no transfer
// that is still running.
inline constexpr std::chrono::hours kStaleTemporaryAge{24};

struct SyncRunOptions {
    // Deletes the user approved after an earlier run stopped at the delete
    // guard; a tripped guard lets the plan pass when this is at least the
    // plan's deleteCount.
    std::optional<std::int64_t> approvedDeleteCount;
    // Plan only: no layout marker, no index change, no file, on either side.
    bool previewOnly = false;
    // The executor's retries (tests shorten the waits).
    RetryPolicy retry = {};
};

// Carries out one sync run of one pairing: scan, listing, filters,
// comparison against the index, plan, delete guard and execution.
//
// Threads: run() works on the calling thread (a run's worker), and every
// event reaches the consumer on that thread, one at a time, also those of
// the executor's transfer threads. The index store is used only from that
// thread. One engine serves one run at a time.
class SyncEngine {
public:
    explicit SyncEngine(IndexStore& index) : index_(index) {}

    // Events come in this order: ScanStarted, ScanCompleted, PlanReady, then
    // nothing more for a preview, NeedsAttention when the delete guard trips
    // and the deletes were not approved, or else the executor's events
    // ending with CycleCompleted.
    //
    // An error before the plan exists (the local folder cannot be listed, a
    // file cannot be hashed, the layout marker or the listing fails, the
    // listing holds unsafe paths, the index cannot be read or written) is
    // thrown after the events already delivered.
    //
    // A missing remote root (RemoteRootMissingError) lists as empty only for
    // a push and for a two-way run whose index holds no rows of the pairing,
    // so that a first sync creates it. A pull, or a two-way run with rows,
    // fails with that error before anything is written on either side: the
    // listing comes before the layout marker there.
    //
    // A file that the local side (and, unless a pull, the index) knows but
    // the listing lacks is looked up on its own before the run acts on its
    // absence: one the storage still holds (a server that hides some names
    // from its listings) is left out of the run with a note, never deleted
    // or sent again.
    //
    // Before its transfers start, an applied run marks each of its uploads
    // as unfinished in the index (one durable commit); a two-way run never
    // reads a remote copy that such a mark still speaks for as a remote edit
    // (TwoWayDiffer), so an upload cut short is sent again.
    //
    // An applied run first removes the temporary files of downloads that
    // never finished and have not changed for kStaleTemporaryAge, and (push
    // and two-way) the provider's own stale temporary files, each named in a
    // note of the report. Once stop is requested the
    // run ends promptly with CancelledError and delivers nothing further; to
    // stop listening, a consumer requests stop on the token's source (the run
    // checks after every event). An exception thrown by the consumer stops
    // the run the same way and is rethrown.
    void run(int concurrency, const PairingConfig& pairing, RemoteProvider& provider,
             const SyncEventConsumer& consumer, const SyncRunOptions& options = {},
             std::stop_token stop = {});

private:
    IndexStore& index_;
};

}  // namespace wendlemark
