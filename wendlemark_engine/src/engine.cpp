#include "engine.h"

#include <chrono>
#include <utility>
#include <vector>

#include "apply/executor.h"
#include "diff/conflict_name.h"
#include "diff/one_way_differ.h"
#include "diff/remote_listing_check.h"
#include "diff/two_way_differ.h"
#include "filter/filter_evaluator.h"
#include "local/local_folder.h"
#include "local/local_scan.h"
#include "provider/hashing_file_source.h"
#include "scan/ignore_rules.h"
#include "scan/rel_path.h"
#include "util/clock.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

// Whether a file stays out of the run: the engine's own files, files below a
// folder an exclude rule names, and files the rules do not include.
bool isExcludedFile(const FilterEvaluator& evaluator, std::string_view relPath,
                    std::optional<std::int64_t> modifiedMs, std::int64_t size) {
    if (IgnoreRules::ignoresFile(relPath))
        return true;
    for (std::size_t slash = relPath.find('/'); slash != std::string_view::npos;
         slash = relPath.find('/', slash + 1)) {
        if (evaluator.explicitlyExcludesDirectory(relPath.substr(0, slash)))
            return true;
    }
    return !evaluator.includes(relPath, modifiedMs, size);
}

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
                notes.push_back(std::string(kRemovedTemporaryNotePrefix) + file.relPath);
        } catch (const FileSystemError&) {
        }
    }
    if (!remoteToo)
        return;
    try {
        for (const std::string& path : provider.removeStaleTemporaryFiles(cutoff, stop))
            notes.push_back(std::string(kRemovedRemoteTemporaryNotePrefix) + path);
    } catch (const CancelledError&) {
        throw;
    } catch (const std::exception&) {
    }
}

}  // namespace

void SyncEngine::run(int concurrency, const PairingConfig& pairing, RemoteProvider& provider,
                     const SyncEventConsumer& consumer, const SyncRunOptions& options,
                     std::stop_token stop) {
    const auto emit = [&](const SyncEvent& event) {
        throwIfStopped(stop);
        consumer(event);
        throwIfStopped(stop);  // the consumer may have stopped listening
    };
    emit(ScanStarted{});

    const FilterEvaluator evaluator(pairing.rules);
    LocalScanResult scan = scanLocalFiltered(pairing.localPath, evaluator, stop);  // throw
    LocalMap local;
    local.reserve(scan.includedFiles.size());
    for (LocalEntry& entry : scan.includedFiles) {
        std::string key = entry.relPath;
        local.insert_or_assign(std::move(key), std::move(entry));
    }
    std::vector<LocalEntry>().swap(scan.includedFiles);

    // Whether the index holds rows decides how a missing remote root reads,
    // and it must be known before anything is written.
    IndexMap index = index_.loadAll(pairing.pairingId);  // throw SqliteError
    const bool writesRemote = !options.previewOnly && pairing.direction != SyncDirection::pull;
    // A missing remote root may read as empty only where that can cost no
    // file: a push mirrors the local side onto it, and a two-way run without
    // rows has never synced. Anywhere else every local file would read as
    // deleted remotely; such a run lists before it writes the layout marker,
    // which would create the root again on some storages.
    const bool rootMayBeMissing = pairing.direction == SyncDirection::push ||
                                  (pairing.direction == SyncDirection::twoWay && index.empty());
    const auto listRemote = [&]() -> std::vector<RemoteEntry> {
        throwIfStopped(stop);
        std::vector<RemoteEntry> entries;
        try {
            entries = provider.list(stop);  // throw
        } catch (const RemoteRootMissingError&) {
            if (!rootMayBeMissing)
                throw;
        }
        throwIfStopped(stop);
        checkRemoteListing(entries);  // throw StateError
        return entries;
    };
    std::vector<RemoteEntry> listing;
    if (writesRemote && rootMayBeMissing) {
        provider.ensureLayoutVersion(remote_layout::kLayoutVersion, stop);  // throw
        listing = listRemote();
    } else {
        listing = listRemote();
        if (writesRemote)
            provider.ensureLayoutVersion(remote_layout::kLayoutVersion, stop);  // throw
    }

    PathSet excluded = std::move(scan.excludedPaths);
    RemoteMap remote;
    remote.reserve(listing.size());
    for (RemoteEntry& entry : listing) {
        if (isExcludedFile(evaluator, entry.relPath, entry.modifiedMs, entry.size)) {
            excluded.insert(entry.relPath);
        } else {
            std::string key = entry.relPath;
            remote.insert_or_assign(std::move(key), std::move(entry));
        }
    }
    std::vector<RemoteEntry>().swap(listing);
    emit(ScanCompleted{});

    for (const auto& [path, row] : index) {
        if (local.contains(path) || remote.contains(path))
            continue;
        if (isExcludedFile(evaluator, path, row.localMtime / 1000, row.localSize))
            excluded.insert(path);
    }
    // A path kept out on any one side is invisible on all three, so a filter
    // never causes a transfer or a delete on the other side. The rows stay
    // in the store: a path that comes back is compared with its last state.
    for (const std::string& path : excluded) {
        local.erase(path);
        remote.erase(path);
        index.erase(path);
    }
    throwIfStopped(stop);

    const std::int64_t nowMs = currentTimeMs();
    const std::string& root = pairing.localPath;
    // Reads below the root never follow a link, like every write.
    const LocalFolder folder(root);  // throw FileSystemError
    const HashLocal hashLocal = [&folder, &stop](const std::string& relPath) {
        return md5OfFile(folder.openRead(relPath), stop);  // throw FileSystemError
    };
    const ProviderCapabilities capabilities = provider.capabilities();
    SyncPlan plan;
    std::vector<std::string> notes;
    if (pairing.direction == SyncDirection::twoWay) {
        const auto localPathExists = [&folder](const std::string& relPath) {
            return folder.isTaken(relPath);
        };
        TwoWayDiffResult diff = TwoWayDiffer::compute(TwoWayDiffer::Input{
            .capabilities = capabilities,
            .dateStamp = dateStamp(std::chrono::system_clock::now()),
            .deviceName = pairing.deviceName,
            .hashLocal = hashLocal,
            .index = index,
            .local = local,
            .nowMs = nowMs,
            .remote = remote,
            .excludedPaths = excluded,
            .localPathExists = localPathExists,
            .stop = stop,
        });  // throw
        if (!options.previewOnly) {
            index_.writeBatch(pairing.pairingId, diff.indexUpdates, diff.indexRemovals);  // throw
        }
        plan = std::move(diff.plan);
        notes = std::move(diff.notes);
    } else {
        DiffResult diff = OneWayDiffer::compute(OneWayDiffer::Input{
            .capabilities = capabilities,
            .direction = pairing.direction,
            .hashLocal = hashLocal,
            .index = index,
            .local = local,
            .nowMs = nowMs,
            .remote = remote,
            .stop = stop,
        });  // throw
        if (!options.previewOnly) {
            index_.writeBatch(pairing.pairingId, diff.indexUpdates, {});  // throw
        }
        plan = std::move(diff.plan);
    }
    // Files whose names cannot travel are left out of every run; the user
    // must learn which, or they would silently never sync.
    for (const std::string& path : scan.unsafePaths) {
        notes.push_back(std::string(kUnsafeLocalNameNotePrefix) + path);
    }

    // The run's maps are no longer needed once the plan exists; only the
    // remote entries go on to the executor.
    LocalMap().swap(local);
    IndexMap().swap(index);
    PathSet().swap(excluded);

    emit(PlanReady{plan});
    if (options.previewOnly)
        return;

    const bool approved =
        options.approvedDeleteCount && *options.approvedDeleteCount >= plan.deleteCount();
    if (plan.tripsDeleteGuard() && !approved) {
        emit(NeedsAttention{plan});
        return;
    }
    removeStaleTemporaryFiles(folder, scan.temporaryFiles, writesRemote, provider, notes, stop);
    Executor::apply(
        Executor::Input{
            .concurrency = concurrency,
            .index = index_,
            .notes = std::move(notes),
            .pairing = pairing,
            .plan = plan,
            .provider = provider,
            .remote = remote,
            .nowMs = nowMs,
        },
        consumer, stop, options.retry);  // throw CancelledError, the consumer's errors
}

}  // namespace wendlemark
