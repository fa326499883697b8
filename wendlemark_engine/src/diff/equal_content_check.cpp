/*
 * Picks out the conflicts whose two sides have the same known size but no comparable checksum,
 * hashes both versions of each on several threads, and rebuilds the plan without the pairs whose
 * hashes agree. Threads claim candidates through an atomic counter and write only to the one they
 * claimed, so the candidates need no lock. The new plan and the index rows are put together
 * afterwards on the calling thread.
 */
#include "diff/equal_content_check.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <string>

#include "util/errors.h"
#include "util/md5.h"
#include "util/thread_pool.h"

namespace wendlemark {
namespace {

std::optional<std::string> tokenCopy(const std::optional<std::string_view>& view) {
    return view ? std::optional<std::string>(*view) : std::nullopt;
}

// A conflict whose contents only a reading of both can compare.
struct ConflictCandidate {
    // Position in plan.ops(), used at the end to leave the settled operation out without
    // disturbing the order of the others.
    std::size_t opIndex = 0;
    ComparedSides::PathId id = ComparedSides::kNoPath;
    std::optional<IndexEntry> equalRow;  // set when both hold the same bytes
};

}  // namespace

SyncPlan EqualContentCheck::settle(const SyncPlan& plan,
                                   std::vector<IndexEntry>& indexUpdates) const {
    const bool comparable = provider.capabilities().checksumComparable;
    std::vector<ConflictCandidate> candidates;
    for (std::size_t i = 0; i < plan.ops().size(); ++i) {
        const SyncOp& op = plan.ops()[i];
        if (op.kind != OpKind::conflict)
            continue;
        const ComparedSides::PathId id = sides.find(op.relPath);
        if (id == ComparedSides::kNoPath)
            continue;
        const auto l = sides.local(id);
        const auto r = sides.remote(id);
        // A checksum the differ could compare has settled it already; sizes
        // that differ settle it too.
        if (!l || !r || !r->sizeKnown || l->size != r->size || (comparable && r->checksum))
            continue;
        candidates.push_back(ConflictCandidate{i, id, std::nullopt});
    }
    if (candidates.empty())
        return plan;

    const auto transient = [this](const std::exception& error) {
        return provider.isTransientError(error);
    };
    const auto check = [&](ConflictCandidate& c) {
        const std::string path(sides.path(c.id));
        const auto r = sides.remote(c.id);
        const auto l = sides.local(c.id);
        std::string remoteHash = withRetry(
            [&] {
                // Created inside the retried function, so that a download that broke off halfway
                // starts again with an empty digest.
                Md5 md5;
                provider.openDownloadOfSize(
                    path, r->size,
                    [&](const char* data, std::size_t size) {
                        throwIfStopped(stop);
                        md5.update(data, size);
                    },
                    stop);  // throw
                return md5.finishHex();
            },
            transient, stop, retry);
        // Read only once the remote hash is there, so a failed download costs no local read.
        std::string localHash = hashLocal(path);  // throw FileSystemError, CancelledError
        if (localHash == remoteHash) {
            // Size and time are those the comparison was made with, not ones read afresh after
            // hashing.
            c.equalRow = IndexEntry{
                path, l->size, l->modifiedMicros, std::move(localHash), tokenCopy(r->versionToken),
                nowMs};
        }
    };

    std::atomic<std::size_t> next{0};
    std::atomic<bool> cancelled{false};
    const auto work = [&] {
        // The increment hands each index to exactly one thread.
        for (std::size_t k = next++; k < candidates.size(); k = next++) {
            if (stop.stop_requested()) {
                cancelled = true;
                return;
            }
            try {
                check(candidates[k]);
            } catch (const CancelledError&) {
                // Only noted here, since the exception must not leave a helper thread; the calling
                // thread raises it later.
                cancelled = true;
                return;
            } catch (const std::exception&) {
                // Stays a conflict; its operation reports the trouble.
            }
        }
    };
    // The calling thread is one of these: concurrency 4 with 2 candidates starts a single helper,
    // and a concurrency of 0 or less counts as 1.
    const std::size_t threads = std::min<std::size_t>(std::max(concurrency, 1), candidates.size());
    {
        // The helpers are destroyed at the end of this block, because the code below reads the
        // candidates without a lock and relies on their work being over.
        std::vector<PooledThread> helpers;
        for (std::size_t t = 1; t < threads; ++t)
            helpers.emplace_back("content-check", work);
        work();
    }
    // Comes before the first row is added, so a cancelled check leaves indexUpdates untouched.
    if (cancelled)
        throwIfStopped(stop);

    std::vector<bool> settled(plan.ops().size(), false);
    for (ConflictCandidate& c : candidates) {
        if (!c.equalRow)
            continue;
        settled[c.opIndex] = true;
        // Candidates were gathered in plan order, so the rows follow it too, whichever thread
        // finished first.
        indexUpdates.push_back(std::move(*c.equalRow));
    }
    std::vector<SyncOp> ops;
    ops.reserve(plan.ops().size());
    for (std::size_t i = 0; i < plan.ops().size(); ++i) {
        if (!settled[i])
            ops.push_back(plan.ops()[i]);
    }
    return SyncPlan(std::move(ops), plan.targetFileCount(), plan.deleteGuard());
}

}  // namespace wendlemark
