// A scripted sync run through the application's real worker runner: the
// worker sends every message the engine would for a list of operations, and
// the main thread handles them only once all are sent, so that what a
// benchmark times is the main thread's handling alone.
#pragma once

#include <time.h>

#include <QCoreApplication>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "services/sync/worker_sync_runner.h"

namespace wendlemark::bench {

// CPU time of the calling thread, in seconds.
inline double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Lets the scripted worker fill the inbox while the main thread waits, so
// that what is timed is the main thread's handling alone, not how its
// wake-ups happen to interleave with the worker's sending.
class Handover {
public:
    // Worker: announce the start, wait for the go, send, announce the end.
    void workerStarted() {
        std::unique_lock lock(m_);
        started_ = true;
        cv_.notify_all();
        cv_.wait(lock, [this] { return go_; });
    }
    void workerSent() {
        std::lock_guard lock(m_);
        sent_ = true;
        cv_.notify_all();
    }
    // Main thread: run the event loop until the worker has started, then let
    // it send everything before handling any of it.
    void holdMainThreadUntilSent() {
        for (;;) {
            QCoreApplication::processEvents();
            std::lock_guard lock(m_);
            if (started_)
                break;
        }
        std::unique_lock lock(m_);
        go_ = true;
        cv_.notify_all();
        cv_.wait(lock, [this] { return sent_; });
        started_ = go_ = sent_ = false;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool started_ = false;
    bool go_ = false;
    bool sent_ = false;
};

// The scripted worker: every message the engine would send for `ops`.
inline std::function<void(const IsolateReplyPort&, std::stop_token)> scriptedRun(
    std::shared_ptr<const std::vector<SyncOp>> ops, Handover& handover) {
    return [ops, &handover](const IsolateReplyPort& port, std::stop_token) {
        handover.workerStarted();
        port.send(ScanStarted{});
        port.send(ScanCompleted{});
        port.send(PlanReady{SyncPlan(*ops, static_cast<std::int64_t>(ops->size()))});
        for (const SyncOp& op : *ops) {
            port.send(OpStarted{op});
            port.send(OpCompleted{op});
        }
        SyncReport report;
        report.pairingId = "bench";
        report.filesTransferred = static_cast<std::int64_t>(ops->size());
        port.send(CycleCompleted{report});
        port.send(IsolateDone{});
        handover.workerSent();
    };
}

// The application's runner with the scripted worker in place of the engine.
class ScriptedWorkerRunner : public SyncRunner {
public:
    ScriptedWorkerRunner(WorkerSyncRunner& runner,
                         std::shared_ptr<const std::vector<SyncOp>> script, Handover& handover)
        : ops(std::move(script)), runner_(runner), handover_(handover) {}

    SyncRunHandle run(SyncRunRequest request, SyncRunListener listener) override {
        if (observe) {
            listener.onEvent = [observe = observe,
                                inner = listener.onEvent](const SyncEvent& event) {
                observe(event);
                inner(event);
            };
        }
        return runner_.runSyncInIsolate(std::move(request), std::move(listener),
                                        SyncRunHooks{scriptedRun(ops, handover_), {}});
    }

    // What the next run sends.
    std::shared_ptr<const std::vector<SyncOp>> ops;
    // Sees every event before the listener does; optional.
    std::function<void(const SyncEvent&)> observe;

private:
    WorkerSyncRunner& runner_;
    Handover& handover_;
};

// The operations of a run of `count` uploads.
inline std::shared_ptr<const std::vector<SyncOp>> scriptedUploads(int count) {
    auto ops = std::make_shared<std::vector<SyncOp>>();
    ops->reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        ops->push_back(
            SyncOp{OpKind::upload,
                   "photos/2024/" + std::to_string(i / 1000) + "/IMG_" + std::to_string(i) + ".jpg",
                   48'000, std::nullopt});
    }
    return ops;
}

}  // namespace wendlemark::bench
