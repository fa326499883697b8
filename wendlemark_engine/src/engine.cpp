#include "engine.h"

#include <sys/stat.h>

#include <chrono>
#include <utility>
#include <vector>

#include "apply/executor.h"
#include "diff/conflict_name.h"
#include "diff/one_way_differ.h"
#include "diff/remote_listing_check.h"
#include "diff/two_way_differ.h"
#include "filter/filter_evaluator.h"
#include "provider/hashing_file_source.h"
#include "scan/ignore_rules.h"
#include "scan/local_scan.h"
#include "scan/rel_path.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

void throwIfStopped(const std::stop_token& stop) {
    if (stop.stop_requested())
        throw CancelledError();
}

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

std::int64_t nowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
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

    if (!options.previewOnly && pairing.direction != SyncDirection::pull) {
        provider.ensureLayoutVersion(remote_layout::kLayoutVersion, stop);  // throw
    }
    throwIfStopped(stop);
    std::vector<RemoteEntry> listing = provider.list(stop);  // throw
    throwIfStopped(stop);
    checkRemoteListing(listing);  // throw StateError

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

    IndexMap index = index_.loadAll(pairing.pairingId);  // throw SqliteError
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

    const std::int64_t nowMs = nowMillis();
    const std::string& root = pairing.localPath;
    const HashLocal hashLocal = [&root, &stop](const std::string& relPath) {
        return md5OfFile(localPathFor(root, relPath), stop);  // throw FileSystemError
    };
    const ProviderCapabilities capabilities = provider.capabilities();
    SyncPlan plan;
    std::vector<std::string> notes;
    if (pairing.direction == SyncDirection::twoWay) {
        const auto localPathExists = [&root](const std::string& relPath) {
            struct stat st;
            return ::lstat(localPathFor(root, relPath).c_str(), &st) == 0;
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
