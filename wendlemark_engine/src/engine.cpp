#include "engine.h"

#include <chrono>
#include <exception>
#include <iterator>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

#include "apply/executor.h"
#include "diff/conflict_name.h"
#include "diff/equal_content_check.h"
#include "diff/exclusion.h"
#include "diff/one_way_differ.h"
#include "diff/remote_listing_check.h"
#include "diff/two_way_differ.h"
#include "diff/unlisted_files.h"
#include "filter/filter_evaluator.h"
#include "local/local_folder.h"
#include "local/local_scan.h"
#include "provider/hashing_file_source.h"
#include "util/clock.h"
#include "util/errors.h"
#include "util/text.h"
#include "util/thread_pool.h"

namespace wendlemark {
namespace {

// Temporary files of transfers that never finished stay ignored by every
// run; without this they would stay for good once their file is gone.
// Failures are left for the next run: this is housekeeping, never a reason
// to fail a sync.
void removeStaleTemporaryFiles(const LocalFolder& folder, const std::vector<LocalEntry>& local,
                               bool remoteToo, RemoteProvider& provider,
                               std::vector<std::string>& notes, const std::stop_token& stop) {
    const auto cutoff = std::chrono::system_clock::now() - kStaleTemporaryAge;
    const std::int64_t cutoffMicros =
        std::chrono::duration_cast<std::chrono::microseconds>(cutoff.time_since_epoch()).count();
    for (const LocalEntry& file : local) {
        if (file.modifiedMicros >= cutoffMicros)
            continue;
        try {
            if (folder.removeFile(file.relPath))
                notes.push_back(std::string(kRemovedTemporaryNotePrefix) +
                                printableName(file.relPath));
        } catch (const FileSystemError&) {
        }
    }
    if (!remoteToo)
        return;
    try {
        for (const std::string& path : provider.removeStaleTemporaryFiles(cutoff, stop))
            notes.push_back(std::string(kRemovedRemoteTemporaryNotePrefix) + printableName(path));
    } catch (const CancelledError&) {
        throw;
    } catch (const std::exception&) {
    }
}

// One run, in its named steps: scan, list, exclude everywhere, plan, guard,
// execute. Each step is awaited before the next.
class Run {
public:
    Run(IndexStore& index, int concurrency, const PairingConfig& pairing, RemoteProvider& provider,
        const SyncEventConsumer& consumer, const SyncRunOptions& options, std::stop_token stop)
        : index_(index),
          concurrency_(concurrency),
          pairing_(pairing),
          provider_(provider),
          consumer_(consumer),
          options_(options),
          stop_(std::move(stop)),
          writesRemote_(!options.previewOnly && pairing.direction != SyncDirection::pull) {}

    void carryOut() {
        emit(ScanStarted{});
        evaluator_.emplace(pairing_.rules);
        // The three sides share one table of paths; the index rows and the
        // local files go straight into it, never through a list of their own.
        ComparedSides sides;
        index_.loadEach(pairing_.pairingId, [&sides](const IndexEntry& row) {
            sides.setIndex(row);
        });  // throw SqliteError
        // Whether the index holds rows decides how a missing remote root
        // reads, and it must be known before anything is written.
        auto [local, listing] = scanAndList(sides, sides.indexCount() == 0);  // throw
        excludeFromComparison(*evaluator_, sides, std::move(listing), local.excludedPaths);
        PathSet().swap(local.excludedPaths);
        // A root that does not exist hides nothing.
        std::vector<std::string> unlisted;
        if (!remoteRootMissing_)
            unlisted = leaveOutUnlistedFiles(sides, pairing_.direction, provider_, stop_);  // throw
        emit(ScanCompleted{});
        throwIfStopped(stop_);

        loadUnfinishedUploads(sides);  // throw SqliteError
        const std::int64_t nowMs = currentTimeMs();
        // Reads below the root never follow a link, like every write.
        const LocalFolder folder(pairing_.localPath);  // throw FileSystemError
        Planned planned = plan(sides, folder, nowMs);  // throw
        // Files whose names cannot travel are left out of every run; the
        // user must learn which, or they would silently never sync.
        for (const std::string& path : local.unsafePaths)
            planned.notes.push_back(std::string(kUnsafeLocalNameNotePrefix) + printableName(path));
        planned.notes.insert(planned.notes.end(), std::make_move_iterator(unlisted.begin()),
                             std::make_move_iterator(unlisted.end()));
        // Only the remote entries the transfers check go on to the executor.
        const RemoteMap remote = remoteEntriesFor(planned.plan, sides);
        std::vector<PlannedUpload> uploads = uploadsOf(planned.plan, sides);
        sides = ComparedSides();

        emit(PlanReady{planned.plan});
        if (options_.previewOnly)
            return;
        if (!passesGuard(planned.plan)) {
            emit(NeedsAttention{planned.plan});
            return;
        }
        // Where the listing found no root, the storage holds nothing of
        // ours to clean up: the root is this run's own (made by the marker).
        removeStaleTemporaryFiles(folder, local.temporaryFiles,
                                  writesRemote_ && !remoteRootMissing_, provider_, planned.notes,
                                  stop_);
        execute(planned, remote, std::move(uploads),
                nowMs);  // throw CancelledError, the consumer's errors
    }

private:
    struct Planned {
        SyncPlan plan;
        std::vector<std::string> notes;
    };

    void emit(const SyncEvent& event) {
        throwIfStopped(stop_);
        consumer_(event);
        throwIfStopped(stop_);  // the consumer may have stopped listening
    }

    // The local side: every file the rules let through goes into `sides`;
    // the result holds those they keep out.
    LocalScanResult scan(ComparedSides& sides, std::stop_token stop) {
        const LocalFileSink sink = [&sides](std::string_view relPath, std::int64_t size,
                                            std::int64_t modifiedMicros) {
            sides.setLocal(relPath, size, modifiedMicros);
        };
        return scanLocalFiltered(pairing_.localPath, *evaluator_, sink, stop);  // throw
    }

    // The remote entries of the downloads and conflicts: what the executor
    // checks a transfer against.
    static RemoteMap remoteEntriesFor(const SyncPlan& plan, const ComparedSides& sides) {
        RemoteMap remote;
        for (const SyncOp& op : plan.ops()) {
            if (op.kind != OpKind::download && op.kind != OpKind::conflict)
                continue;
            const ComparedSides::PathId id = sides.find(op.relPath);
            if (id == ComparedSides::kNoPath)
                continue;
            if (const auto entry = sides.remote(id))
                remote.insert_or_assign(op.relPath, entry->toEntry(op.relPath));
        }
        return remote;
    }

    // Every upload of the plan (a conflict uploads its copy) with the row's
    // token as it stands: the marks the executor writes before it starts.
    std::vector<PlannedUpload> uploadsOf(const SyncPlan& plan, const ComparedSides& sides) const {
        std::vector<PlannedUpload> out;
        for (const SyncOp& op : plan.ops()) {
            if (op.kind != OpKind::upload && op.kind != OpKind::conflict)
                continue;
            const ComparedSides::PathId id = sides.find(op.relPath);
            if (id == ComparedSides::kNoPath)
                continue;
            const auto local = sides.local(id);
            if (!local)
                continue;
            PlannedUpload planned;
            if (op.kind == OpKind::conflict) {
                if (!op.conflictRelPath)
                    continue;
                planned.upload.relPath = *op.conflictRelPath;  // a new name: no row
            } else {
                planned.upload.relPath = op.relPath;
                if (const auto row = sides.index(id); row && row->remoteRef)
                    planned.upload.baseRef = std::string(*row->remoteRef);
            }
            planned.upload.localSize = local->size;
            planned.markedBefore = unfinished_.contains(planned.upload.relPath);
            out.push_back(std::move(planned));
        }
        return out;
    }

    // The marks of uploads that did not finish: what a two-way comparison
    // must not take for remote edits. Those that no longer speak for their
    // path (a row written since, or no trace of the path on any side) go.
    void loadUnfinishedUploads(const ComparedSides& sides) {
        std::vector<std::string> stale;
        for (UnfinishedUpload& upload : index_.loadUnfinishedUploads(pairing_.pairingId)) {
            const ComparedSides::PathId id = sides.find(upload.relPath);
            if (id != ComparedSides::kNoPath && sides.isExcluded(id)) {
                unfinished_.emplace(upload.relPath, std::move(upload));
                continue;
            }
            std::optional<std::string> rowRef;
            if (id != ComparedSides::kNoPath) {
                if (const auto row = sides.index(id); row && row->remoteRef)
                    rowRef = std::string(*row->remoteRef);
            }
            const bool known = id != ComparedSides::kNoPath &&
                               (sides.hasLocal(id) || sides.hasRemote(id) || sides.hasIndex(id));
            if (!known || upload.baseRef != rowRef) {
                stale.push_back(upload.relPath);
                continue;
            }
            unfinished_.emplace(upload.relPath, std::move(upload));
        }
        if (!options_.previewOnly)
            index_.forgetUnfinishedUploads(pairing_.pairingId, stale);  // throw SqliteError
    }

    // The local side and the remote one, checked for unsafe paths, with the
    // layout marker written where the run writes the remote side. The folder
    // is scanned while the storage is listed, so a run waits for the slower
    // of the two only; the marker follows both, so nothing is written for a
    // folder that cannot be scanned or a storage that cannot be listed. The
    // listing never holds the metadata folder, so it reads the same before
    // the marker as after it, and a root the marker would create reads as
    // missing where it may (an empty listing either way).
    std::pair<LocalScanResult, std::vector<RemoteEntry>> scanAndList(ComparedSides& sides,
                                                                     bool indexEmpty) {
        // A missing remote root may read as empty only where that can cost
        // no file: a push mirrors the local side onto it, and a two-way run
        // without rows has never synced. Anywhere else every local file would
        // read as deleted remotely; such a run lists before it writes the
        // layout marker, which would create the root again on some storages.
        const bool rootMayBeMissing = pairing_.direction == SyncDirection::push ||
                                      (pairing_.direction == SyncDirection::twoWay && indexEmpty);

        // The scan's own failure is the one reported first, as if the two
        // had run one after the other: it stops the listing, but a failed
        // listing lets the scan finish, or a scan stopped by it could never
        // report a failure of its own (a missing folder read as a listing
        // error, depending on which thread came first).
        std::stop_source both;
        const std::stop_callback forward(stop_, [&both] { both.request_stop(); });
        std::vector<RemoteEntry> listing;
        std::exception_ptr listFailure;
        PooledThread lister("listing", [&] {
            try {
                listing = listRemote(rootMayBeMissing, both.get_token());  // throw
            } catch (...) {
                listFailure = std::current_exception();
            }
        });
        std::optional<LocalScanResult> local;
        std::exception_ptr scanFailure;
        try {
            local = scan(sides, both.get_token());  // throw
        } catch (...) {
            scanFailure = std::current_exception();
            both.request_stop();
        }
        lister.join();
        throwIfStopped(stop_);
        if (scanFailure)
            std::rethrow_exception(scanFailure);
        if (listFailure)
            std::rethrow_exception(listFailure);
        if (writesRemote_)
            provider_.ensureLayoutVersion(remote_layout::kLayoutVersion, stop_);  // throw
        return {std::move(*local), std::move(listing)};
    }

    std::vector<RemoteEntry> listRemote(bool rootMayBeMissing, std::stop_token stop) {
        throwIfStopped(stop);
        std::vector<RemoteEntry> entries;
        try {
            entries = provider_.list(stop);  // throw
        } catch (const RemoteRootMissingError&) {
            if (!rootMayBeMissing)
                throw;
            remoteRootMissing_ = true;
        }
        throwIfStopped(stop);
        checkRemoteListing(entries);  // throw StateError
        return entries;
    }

    // The comparison, and the index rows it produced written (unless a
    // preview).
    Planned plan(const ComparedSides& sides, const LocalFolder& folder, std::int64_t nowMs) {
        const HashLocal hashLocal = [&folder, this](const std::string& relPath) {
            return md5OfFile(folder.openRead(relPath), stop_);  // throw FileSystemError
        };
        const ProviderCapabilities capabilities = provider_.capabilities();
        Planned planned;
        if (pairing_.direction == SyncDirection::twoWay) {
            const auto localPathExists = [&folder](const std::string& relPath) {
                return folder.isTaken(relPath);
            };
            TwoWayDiffResult diff = TwoWayDiffer::compute(
                sides, TwoWayDiffer::Options{
                           .capabilities = capabilities,
                           .dateStamp = dateStamp(std::chrono::system_clock::now()),
                           .deviceName = pairing_.deviceName,
                           .hashLocal = hashLocal,
                           .nowMs = nowMs,
                           .localPathExists = localPathExists,
                           .stop = stop_,
                           .unfinishedUploads = &unfinished_,
                       });  // throw
            // The preview and the run alike: a plan lists only the conflicts
            // the run makes.
            diff.plan = EqualContentCheck{sides,          provider_, hashLocal, concurrency_,
                                          options_.retry, nowMs,     stop_}
                            .settle(diff.plan, diff.indexUpdates);  // throw CancelledError
            if (!options_.previewOnly)
                index_.writeBatch(pairing_.pairingId, diff.indexUpdates, diff.indexRemovals);
            planned.plan = std::move(diff.plan);
            planned.notes = std::move(diff.notes);
        } else {
            DiffResult diff = OneWayDiffer::compute(sides, OneWayDiffer::Options{
                                                               .capabilities = capabilities,
                                                               .direction = pairing_.direction,
                                                               .hashLocal = hashLocal,
                                                               .nowMs = nowMs,
                                                               .stop = stop_,
                                                           });  // throw
            if (!options_.previewOnly)
                index_.writeBatch(pairing_.pairingId, diff.indexUpdates, {});  // throw
            planned.plan = std::move(diff.plan);
        }
        return planned;
    }

    // The delete guard: a plan that trips it passes only with at least its
    // deletes approved.
    bool passesGuard(const SyncPlan& plan) const {
        const bool approved =
            options_.approvedDeleteCount && *options_.approvedDeleteCount >= plan.deleteCount();
        return !plan.tripsDeleteGuard() || approved;
    }

    void execute(Planned& planned, const RemoteMap& remote, std::vector<PlannedUpload> uploads,
                 std::int64_t nowMs) {
        Executor::apply(
            Executor::Input{
                .concurrency = concurrency_,
                .index = index_,
                .notes = std::move(planned.notes),
                .pairing = pairing_,
                .plan = planned.plan,
                .provider = provider_,
                .remote = remote,
                .nowMs = nowMs,
                .uploadMarks = std::move(uploads),
            },
            consumer_, stop_, options_.retry);  // throw CancelledError, the consumer's errors
    }

    IndexStore& index_;
    const int concurrency_;
    const PairingConfig& pairing_;
    RemoteProvider& provider_;
    const SyncEventConsumer& consumer_;
    const SyncRunOptions& options_;
    const std::stop_token stop_;
    const bool writesRemote_;
    std::optional<FilterEvaluator> evaluator_;  // from the scan on
    bool remoteRootMissing_ = false;            // the listing found no remote root
    UnfinishedUploadMap unfinished_;            // this device's uploads that did not finish
};

}  // namespace

void SyncEngine::run(int concurrency, const PairingConfig& pairing, RemoteProvider& provider,
                     const SyncEventConsumer& consumer, const SyncRunOptions& options,
                     std::stop_token stop) {
    Run(index_, concurrency, pairing, provider, consumer, options, std::move(stop)).carryOut();
}

}  // namespace wendlemark
