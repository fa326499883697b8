// The derived cells under a scripted run of many operations, made through
// the application state's coordinator and controller: a worker sends
// ScanStarted, ScanCompleted, PlanReady, OpStarted and OpCompleted for every
// operation, CycleCompleted and the done marker.
//
//   handling   main-thread CPU time of the run with the pairing-detail and
//              recent-activity cells attached (read again at every change,
//              as a screen would), beside the same run in an application
//              state where no derived cell exists
//   sql        statements on the application database per run (SQLite
//              trace hook) with the cells attached: the same for 1,000
//              operations as for the full run, since a run's progress
//              queries nothing
//
// WENDLEMARK_BENCH_STATE_OPS sets the number of operations (100,000).
#include <sqlite3.h>

#include <QCoreApplication>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench_support.h"
#include "data/memory_secrets_backend.h"
#include "scripted_sync_run.h"
#include "services/sync/worker_sync_runner.h"
#include "state/app_state.h"
#include "testing/quiet_folder_watcher.h"
#include "testing/silent_notifications.h"
#include "util/clock.h"
#include "wait_for.h"

namespace fs = std::filesystem;
using namespace wendlemark;

namespace {

int countStatement(unsigned, void* context, void*, void*) {
    ++*static_cast<int*>(context);
    return 0;
}

sqlite::Database tracedConnection(const fs::path& path, int* statements) {
    sqlite::Database connection(path.string());
    sqlite3_trace_v2(connection.handle(), SQLITE_TRACE_STMT, &countStatement, statements);
    return connection;
}

// One application state over a database of its own, with one manual pairing
// whose account has its credentials.
class Setup {
public:
    Setup(const fs::path& dir, SyncRunner& runner, bool attachCells)
        : database_(tracedConnection(dir / "wendlemark.db", &statements)),
          keychain_(std::make_shared<MemorySecretsBackend>()) {
        database_.insertAccount(Account{"acc", "Bench", ProviderKind::webdav, {}});
        keychain_->setItem(SecretsStore::itemKey("acc"), R"({"password":"bench"})");
        Pairing pairing;
        pairing.id = "bench";
        pairing.name = "Bench";
        pairing.localPath = (dir / "local").string();
        pairing.accountId = "acc";
        pairing.direction = "push";
        database_.insertPairing(pairing);

        AppStateOptions options;
        options.runner = &runner;
        options.folderWatcher = std::make_shared<testkit::QuietFolderWatcher>();
        state_ = std::make_unique<AppState>(
            database_, keychain_, (dir / "sync_index.db").string(), (dir / "known_hosts").string(),
            notifications_, currentTimeMs,
            [] {
                return QtFuture::makeReadyFuture(PackageInfo{"1.0.0", "1"});
            },
            std::move(options));
        state_->coordinator();
        state_->controllers().controller("bench");
        if (attachCells) {
            // What the activity section and the detail screen do: read the
            // value again whenever the cell announces a change.
            RecentActivityCell& recent = state_->recentActivity();
            PairingDetailCell& detail = state_->pairingDetail("bench");
            QObject::connect(&recent, &DerivedCell::changed,
                             [&recent, this] { seen_ += recent.value().size(); });
            QObject::connect(&detail, &DerivedCell::changed,
                             [&detail, this] { seen_ += detail.value().reports.size(); });
            seen_ += recent.value().size() + detail.value().conflicts.size();
        }
        settle();
    }

    // One manual request, played by the scripted worker; answers the main
    // thread's CPU time from the moment everything was sent until the run
    // and the cells' reaction to it were handled. `statements` then holds
    // what the run sent to the database.
    double run(bench::Handover& handover) {
        statements = 0;
        QFuture<SyncAdmissionResult> answer = state_->coordinator().syncPairing("bench");
        handover.holdMainThreadUntilSent();
        const double cpu0 = bench::threadCpuSeconds();
        testkit::waitFor(answer);
        settle();
        const double cpu = bench::threadCpuSeconds() - cpu0;
        if (!std::holds_alternative<StatusIdle>(state_->controllers().controller("bench").status()))
            throw std::runtime_error("the run did not complete");
        return cpu;
    }

    int statements = 0;

private:
    static void settle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    AppDatabase database_;
    std::shared_ptr<MemorySecretsBackend> keychain_;
    testkit::SilentNotifications notifications_;
    std::unique_ptr<AppState> state_;
    std::size_t seen_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int opCount = bench::envInt("WENDLEMARK_BENCH_STATE_OPS", 100'000);
    const fs::path dir = fs::path(bench::scratchDir()) / "state_cells_bench";
    fs::remove_all(dir);
    fs::create_directories(dir / "bare");
    fs::create_directories(dir / "cells");

    WorkerRegistry workers;
    WorkerSyncRunner runner(workers, ProviderFactory({(dir / "known_hosts").string()}));
    bench::Handover handover;
    bench::ScriptedWorkerRunner scripted(runner, bench::scriptedUploads(1000), handover);
    int statementsSmall = 0;
    int statementsFull = 0;
    int statementsBare = 0;
    double withCells = 1e9;
    double withoutCells = 1e9;
    {
        Setup bare(dir / "bare", scripted, false);
        Setup cells(dir / "cells", scripted, true);
        cells.run(handover);
        statementsSmall = cells.statements;

        scripted.ops = bench::scriptedUploads(opCount);
        // Alternating, best of five each, so that both see the same machine.
        for (int round = 0; round < 5; ++round) {
            withoutCells = std::min(withoutCells, bare.run(handover));
            withCells = std::min(withCells, cells.run(handover));
            statementsFull = cells.statements;
            statementsBare = bare.statements;
        }
    }
    std::printf(
        "state_cells: %d operations; main-thread CPU handling the run: with the detail and "
        "recent-activity cells %.3f s, without derived cells %.3f s\n",
        opCount, withCells, withoutCells);
    bench::report("state_cells.main_thread_handling_" + std::to_string(opCount) + "_ops", withCells,
                  withoutCells, 1.3);
    std::printf(
        "CHECK state_cells.statements_per_run ops=1000 statements=%d ops=%d statements=%d "
        "(without derived cells %d)\n",
        statementsSmall, opCount, statementsFull, statementsBare);
    fs::remove_all(dir);
    return statementsSmall == statementsFull ? 0 : 1;
}
