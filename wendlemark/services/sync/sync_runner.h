// How the application starts a sync run or a preview: the run is handed to a
// SyncRunner, which carries it out away from the main thread and reports
// the engine's events back as a stream with one listener. The sync
// controller is its one caller; WorkerSyncRunner is the application's
// implementation, and tests put a scripted one in its place.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "model/pairing_config.h"
#include "model/sync_event.h"
#include "services/sync/provider_factory.h"

namespace wendlemark {

// Everything one run needs, as copies. `remote` carries the account's
// credentials: a request is never logged and has no text form.
struct SyncRunRequest {
    PairingConfig pairing;
    ProviderSpec remote;
    std::string indexDbPath;
    // The engine stops after the plan and changes nothing.
    bool previewOnly = false;
    // Deletes the user approved after the delete guard stopped a run.
    std::optional<std::int64_t> approvedDeleteCount;
    // Concurrent transfer tasks of the executor.
    int concurrency = 4;
};

// The one listener of a run's stream, called on the main thread, one call
// at a time, in the order below:
//   events..., then end                                (a) success
//   events..., one error, then end                     (b) failure inside the run
//   events..., one "Sync isolate error: " error, end   (c) an error escaped the worker
//   the start error, then end                          (d) the worker could not start
// Nothing is called after the listener cancels the run, not even onDone.
// Callbacks must not throw; whatever they throw is logged and dropped.
struct SyncRunListener {
    std::function<void(const SyncEvent&)> onEvent;
    // A failure of the run: a StateError whose message is the worker's error
    // text (b, c), or the start error itself (d).
    std::function<void(const std::exception&)> onError;
    // The end of the stream.
    std::function<void()> onDone;
};

// The listener's side of a run: cancelling is the only way to stop a run
// early. Copyable; empty, or once the run has closed, cancel() does nothing.
class SyncRunHandle {
public:
    SyncRunHandle() = default;
    explicit SyncRunHandle(std::function<void()> cancel) : cancel_(std::move(cancel)) {}

    // Stops listening: the stream closes at once, nothing more is delivered,
    // and the run is asked to stop (it still cleans up after itself).
    void cancel() {
        if (auto cancel = std::exchange(cancel_, nullptr))
            cancel();
    }

private:
    std::function<void()> cancel_;
};

class SyncRunner {
public:
    virtual ~SyncRunner() = default;

    // Starts one run and answers at once; the listener hears of it from the
    // event loop later. Main thread only.
    virtual SyncRunHandle run(SyncRunRequest request, SyncRunListener listener) = 0;
};

}  // namespace wendlemark
