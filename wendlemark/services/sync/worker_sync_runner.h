// The application's SyncRunner: every run on a worker thread of its own.
//
// The worker shares nothing with the main thread. It gets copies of the run
// request, opens its own index store, builds its own provider through the
// factory, runs the engine with the registry's stop token, and sends every
// message back as a copy through the registry's inbox. The runner turns
// those messages into the run's stream on the main thread:
//
//   a SyncEvent         passed on to onEvent
//   IsolateFailure      onError(StateError(text)); the stream stays open
//   IsolateDone         ("wendlemark.done") the end of the stream
//   IsolateOther        anything else, in practice an error that escaped the
//                       worker: onError(StateError("Sync isolate error: " +
//                       text)), then the end
//
// The worker's steps: open the index store at the request's path (outside
// the guarded section, so a failure there escapes and arrives as
// IsolateOther, with no done marker); build the provider and run the engine,
// sending each event as the engine yields it; on any failure of that, send
// IsolateFailure with the error's text form; then in every case dispose of
// the provider (when one was built), close the index store and send the
// done marker.
//
// Cancelling (SyncRunHandle::cancel) closes the stream at once and requests
// stop on the worker's token; the engine and the providers give up at their
// next check, the worker still cleans up, and whatever it sends afterwards
// is ignored. A run cancelled before its worker started sends nothing.
#pragma once

#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>

#include "services/sync/sync_runner.h"
#include "services/sync/worker_registry.h"

namespace wendlemark {

class WorkerSyncRunnerOps;

// The last message of every run whose worker reaches its clean-up.
inline constexpr std::string_view kRunDoneMarker = "wendlemark.done";

// The run failed; the error's text form.
struct IsolateFailure {
    std::string errorText;
};
// The run's worker finished cleaning up.
struct IsolateDone {};
// Any other message: the text form of what the worker sent.
struct IsolateOther {
    std::string text;
};
using IsolateMessage = std::variant<SyncEvent, IsolateFailure, IsolateDone, IsolateOther>;

// The worker's side of a run. Copyable; safe from any thread.
class IsolateReplyPort {
public:
    void send(IsolateMessage message) const;

private:
    friend class WorkerSyncRunnerOps;
    struct Channel;
    explicit IsolateReplyPort(std::shared_ptr<const Channel> channel)
        : channel_(std::move(channel)) {}
    std::shared_ptr<const Channel> channel_;
};

// Optional replacements for tests.
struct SyncRunHooks {
    // Runs on the worker in place of the real entry; it gets no run request,
    // only the reply port and the stop token. Naming, error delivery and
    // message handling are as for a real run.
    std::function<void(const IsolateReplyPort& port, std::stop_token stop)> isolateMain;
    // Called on the main thread once the run's worker thread has ended.
    std::function<void()> onExit;
};

class WorkerSyncRunner final : public SyncRunner {
public:
    // The registry owns the workers and must outlive the runner; each worker
    // builds its provider with a copy of the factory.
    WorkerSyncRunner(WorkerRegistry& workers, ProviderFactory factory);
    // Cancels every open run; their workers end on their own.
    ~WorkerSyncRunner() override;
    WorkerSyncRunner(const WorkerSyncRunner&) = delete;
    WorkerSyncRunner& operator=(const WorkerSyncRunner&) = delete;

    SyncRunHandle run(SyncRunRequest request, SyncRunListener listener) override;

    // run() with test hooks. The worker thread is named "sync-" + the
    // pairing id and starts from the event loop, after this has returned.
    SyncRunHandle runSyncInIsolate(SyncRunRequest request, SyncRunListener listener,
                                   SyncRunHooks hooks = {});

    // Runs whose stream has not ended yet.
    std::size_t openRunCount() const;

private:
    friend class WorkerSyncRunnerOps;
    struct Core;
    struct Run;
    std::shared_ptr<Core> core_;
};

}  // namespace wendlemark
