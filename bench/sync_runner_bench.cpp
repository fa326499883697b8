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
#include "scripted_sync_run.h"
#include "services/sync/sync_controller.h"
#include "services/sync/worker_sync_runner.h"
#include "wait_for.h"

namespace fs = std::filesystem;
using namespace wendlemark;

namespace {

using bench::Handover;
using bench::scriptedRun;
using bench::ScriptedWorkerRunner;
using bench::threadCpuSeconds;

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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int opCount = bench::envInt("WENDLEMARK_BENCH_RUNNER_OPS", 100'000);
    const fs::path dir = fs::path(bench::scratchDir()) / "sync_runner_bench";
    fs::remove_all(dir);
    fs::create_directories(dir);

    const auto ops = bench::scriptedUploads(opCount);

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
    ScriptedWorkerRunner scripted(runner, ops, handover);
    // Notes for the trace hook when the plan and the report pass by.
    scripted.observe = [&trace](const SyncEvent& event) {
        if (std::holds_alternative<PlanReady>(event))
            trace.phase = Phase::planned;
        else if (std::holds_alternative<CycleCompleted>(event))
            trace.phase = Phase::completed;
    };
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
