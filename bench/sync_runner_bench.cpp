// The sync runner's message path under a scripted run of many operations:
// a worker sends ScanStarted, ScanCompleted, PlanReady, OpStarted and
// OpCompleted for every operation, CycleCompleted and the done marker.
//
//   handling   main-thread CPU time of the run when the sync controller
//              receives it (status per event, the report stored at the end),
//              beside the same run handed to an empty receiver: what the
//              controller adds on the main thread, per event
//   sql        statements on the application database between PlanReady and
//              CycleCompleted (SQLite trace hook): must be none, since a run's
//              events only change the status
//
// WENDLEMARK_BENCH_RUNNER_OPS sets the number of operations (100,000).
#include <sqlite3.h>
#include <time.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bench_support.h"
#include "data/app_database.h"
#include "services/sync_controller.h"
#include "services/worker_sync_runner.h"
#include "wait_for.h"

namespace fs = std::filesystem;
using namespace wendlemark;

namespace {

double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Where the controller's run is, as the trace hook sees it.
enum class Phase { beforePlan, planned, completed };

struct SqlTrace {
    Phase phase = Phase::beforePlan;
    int statementsWhilePlanned = 0;
};

int traceStatement(unsigned, void* context, void*, void*) {
    auto* trace = static_cast<SqlTrace*>(context);
    if (trace->phase == Phase::planned)
        ++trace->statementsWhilePlanned;
    return 0;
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
std::function<void(const IsolateReplyPort&, std::stop_token)> scriptedRun(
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

// The application's runner with the scripted worker in place of the engine,
// noting for the trace hook when the plan and the report pass by.
class ScriptedWorkerRunner : public SyncRunner {
public:
    ScriptedWorkerRunner(WorkerSyncRunner& runner, std::shared_ptr<const std::vector<SyncOp>> ops,
                         Handover& handover, SqlTrace& trace)
        : runner_(runner), ops_(std::move(ops)), handover_(handover), trace_(trace) {}

    SyncRunHandle run(SyncRunRequest request, SyncRunListener listener) override {
        SyncRunListener noting = listener;
        noting.onEvent = [this, inner = listener.onEvent](const SyncEvent& event) {
            if (std::holds_alternative<PlanReady>(event))
                trace_.phase = Phase::planned;
            else if (std::holds_alternative<CycleCompleted>(event))
                trace_.phase = Phase::completed;
            inner(event);
        };
        return runner_.runSyncInIsolate(std::move(request), std::move(noting),
                                        SyncRunHooks{scriptedRun(ops_, handover_), {}});
    }

private:
    WorkerSyncRunner& runner_;
    std::shared_ptr<const std::vector<SyncOp>> ops_;
    Handover& handover_;
    SqlTrace& trace_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int opCount = bench::envInt("WENDLEMARK_BENCH_RUNNER_OPS", 100'000);
    const fs::path dir = fs::path(bench::scratchDir()) / "sync_runner_bench";
    fs::remove_all(dir);
    fs::create_directories(dir);

    auto ops = std::make_shared<std::vector<SyncOp>>();
    ops->reserve(static_cast<std::size_t>(opCount));
    for (int i = 0; i < opCount; ++i) {
        ops->push_back(
            SyncOp{OpKind::upload,
                   "photos/2024/" + std::to_string(i / 1000) + "/IMG_" + std::to_string(i) + ".jpg",
                   48'000, std::nullopt});
    }

    SqlTrace trace;
    sqlite::Database connection((dir / "wendlemark.db").string());
    sqlite3_trace_v2(connection.handle(), SQLITE_TRACE_STMT, &traceStatement, &trace);
    AppDatabase database(std::move(connection));
    Pairing pairing;
    pairing.id = "bench";
    pairing.name = "Bench";
    pairing.localPath = (dir / "local").string();
    pairing.accountId = "acc";
    pairing.direction = "push";
    database.insertPairing(pairing);

    WorkerRegistry workers;
    WorkerSyncRunner runner(workers, ProviderFactory({(dir / "known_hosts").string()}));
    Handover handover;
    ScriptedWorkerRunner scripted(runner, ops, handover, trace);
    SyncAdmissionGate gate;
    ControllerDeps deps;
    deps.gate = &gate;
    deps.findPairing = [&pairing](const std::string& id) -> std::optional<Pairing> {
        if (id == pairing.id)
            return pairing;
        return std::nullopt;
    };
    deps.resolveSpec = [](const std::string&) {
        return QtFuture::makeReadyFuture(std::optional<ProviderSpec>(ProviderSpec{}));
    };
    deps.runner = &scripted;
    deps.database = &database;
    deps.indexDbPath = (dir / "sync_index.db").string();
    SyncController controller("bench", deps);

    const auto controllerRun = [&]() {
        trace.phase = Phase::beforePlan;
        QFuture<bool> answer = controller.syncNow();
        handover.holdMainThreadUntilSent();
        const double cpu0 = threadCpuSeconds();
        const bool ran = testkit::waitFor(answer);
        const double cpu = threadCpuSeconds() - cpu0;
        if (!ran || !std::holds_alternative<StatusIdle>(controller.status()))
            throw std::runtime_error("the controller's run did not complete");
        return cpu;
    };
    const auto emptyRun = [&]() {
        std::int64_t events = 0;
        bool done = false;
        QEventLoop loop;
        SyncRunListener empty;
        empty.onEvent = [&events](const SyncEvent&) { ++events; };
        empty.onDone = [&] {
            done = true;
            loop.quit();
        };
        runner.runSyncInIsolate(SyncRunRequest{}, empty,
                                SyncRunHooks{scriptedRun(ops, handover), {}});
        handover.holdMainThreadUntilSent();
        const double cpu0 = threadCpuSeconds();
        if (!done)
            loop.exec();
        const double cpu = threadCpuSeconds() - cpu0;
        if (events != 2 * static_cast<std::int64_t>(opCount) + 4)
            throw std::runtime_error("the empty receiver missed events");
        return cpu;
    };

    // Alternating, best of five each, so that both see the same machine.
    double ours = 1e9;
    double baseline = 1e9;
    for (int round = 0; round < 5; ++round) {
        baseline = std::min(baseline, emptyRun());
        ours = std::min(ours, controllerRun());
    }
    std::printf(
        "sync_runner: %d operations, %d events; main-thread CPU handling them: controller "
        "%.3f s, empty receiver %.3f s\n",
        opCount, 2 * opCount + 4, ours, baseline);
    bench::report("sync_runner.main_thread_handling_" + std::to_string(opCount) + "_ops", ours,
                  baseline, 1.5);
    std::printf("CHECK sync_runner.sql_between_plan_and_report statements=%d goal=0\n",
                trace.statementsWhilePlanned);
    fs::remove_all(dir);
    return trace.statementsWhilePlanned == 0 ? 0 : 1;
}
