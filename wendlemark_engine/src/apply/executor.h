#pragma once

#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

#include "apply/with_retry.h"
#include "diff/differ_inputs.h"
#include "index/index_store.h"
#include "model/pairing_config.h"
#include "model/sync_event.h"
#include "model/sync_plan.h"
#include "provider/remote_provider.h"

namespace wendlemark {

// Carries out a plan: uploads, downloads and conflict copies on a pool of
// transfer threads, then the deletions one by one, an index row after every
// operation that succeeded, and one CycleCompleted with the report at the end.
//
// Threads. apply() runs on the caller's thread (the run thread). It starts
// max(concurrency, 1) transfer threads (at most 8: the providers promise
// that many concurrent transfers), which take transfers from one shared
// queue in plan order, so transfers start in plan order and may finish in
// any order. Everything the transfer threads produce travels to the run
// thread through one mailbox: the consumer is only ever called on the run
// thread, one event at a time, and the index store is only touched there
// too: a transfer thread hands over the rows of an operation with its
// outcome, and the run thread writes them before it reports the operation.
// A download whose bytes have all arrived goes from its transfer thread to
// one of up to eight committing threads, which makes it durable (fsync) and
// moves it over its target, and only then hands its outcome on; the
// transfer thread meanwhile takes its next file. So a download's row and
// its OpCompleted still follow the file being whole at its name.
// Deletions run on the run thread after every transfer thread has ended.
//
// Stopping. The stop token is checked before every operation, at every
// chunk and in every wait between attempts. Once stop is requested no
// operation starts, the transfers in flight give up (downloads waiting to
// be committed too), their temporary files are removed, no event is
// delivered any more (the consumer has stopped listening), and apply()
// throws CancelledError after every thread has ended. Operations that had
// already changed a side still get their index row, so an interrupted run
// keeps every row it finished.
//
// Tokens. Where the provider's uploads do not return the token its
// listings report (uploadReturnsListedToken), each upload's row is written
// with the upload's own token first, and the transfer thread that ends the
// last upload into a folder lists that folder once (provider/upload_token.h);
// the rows of the files it shows as they were sent are written again with
// the listed token. A failed listing, or a file the listing does not show,
// keeps the upload's token. A stopped run still lists the folders of the
// uploads it finished, once each and for two seconds at most.
//
// Failures. A failed operation becomes a FileFailure and an OpFailed event
// and the others go on (the report ends partial). A failure outside any
// single operation ends the execution with a failed report. An exception
// thrown by the consumer stops the execution like a stop request and then
// propagates out of apply().
// One upload of a plan as the index marks it, and whether an earlier run
// had marked it already (that mark still stands when this upload never starts).
struct PlannedUpload {
    UnfinishedUpload upload;
    bool markedBefore = false;
};

class Executor {
public:
    struct Input {
        int concurrency = 4;
        IndexStore& index;
        std::vector<std::string> notes;  // for the report
        const PairingConfig& pairing;
        const SyncPlan& plan;
        RemoteProvider& provider;
        // The run's remote entries by path, after filtering: at least those
        // of the plan's downloads and conflicts, which are checked against them.
        const RemoteMap& remote;
        std::int64_t nowMs = 0;  // the run's timestamp: the report's startedAtMs
        // The uploads of the plan (conflict copies included) to mark as
        // unfinished, in one durable commit before any transfer starts. Once
        // the transfers have ended, the marks of the uploads that completed,
        // and of those new in this run that never started, go in one more
        // commit; a program killed in between leaves them (see IndexStore).
        std::vector<PlannedUpload> uploadMarks = {};
    };

    static constexpr int kMaxConcurrency = 8;
    // OpProgress is sent each time this many more bytes have moved.
    static constexpr std::int64_t kProgressStep = 1 << 20;

    static void apply(const Input& input, const SyncEventConsumer& consumer,
                      std::stop_token stop = {}, const RetryPolicy& retry = {});
};

}  // namespace wendlemark
