#pragma once

#include <cstdint>
#include <stop_token>
#include <vector>

#include "apply/with_retry.h"
#include "diff/compared_sides.h"
#include "diff/differ_inputs.h"
#include "index/index_entry.h"
#include "model/sync_plan.h"
#include "provider/remote_provider.h"

namespace wendlemark {

// Settles, before a plan is shown or carried out, the conflicts that are
// none: both sides changed since the index row (or there is no row) and the
// storage gives no checksum to compare, yet the two versions have the same
// size and the same bytes. That is what a run ended between a transfer and
// its index row leaves (a kill, a crash, a power loss), and what the
// conflict operation would find on its own when it carries the plan out,
// making no copy: a preview would list a conflict that the run does not
// make. Deciding it here, for the preview and the run alike, keeps "the run
// carries out exactly this list" true.
//
// Each such pair's remote version is read and hashed (nothing is written)
// beside the local file's hash, `concurrency` at a time; an equal pair leaves
// the plan and gets the row that records it in step, and every other
// operation stays as planned, in order. A pair whose reading fails (after
// the retries the policy allows) stays a conflict: the conflict operation
// then meets the same trouble and reports it.
//
// Threads: runs on the calling thread and up to `concurrency` threads of its
// own, which only read. Throws CancelledError once stop is requested.
struct EqualContentCheck {
    const ComparedSides& sides;
    RemoteProvider& provider;
    HashLocal hashLocal;
    int concurrency = 4;
    RetryPolicy retry;
    std::int64_t nowMs = 0;
    std::stop_token stop;

    // The plan without the settled conflicts; their rows go to indexUpdates.
    SyncPlan settle(const SyncPlan& plan, std::vector<IndexEntry>& indexUpdates) const;
};

}  // namespace wendlemark
