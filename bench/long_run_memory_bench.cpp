// Memory through many runs: the real `wendlemark` (program_pull.h) pulls
// the same pairing of N small files (default 50,000) from the WebDAV test
// server R times (default 10), every remote file changed before each run so
// that each run downloads all of them again, each set off by a click on
// the pairings list's "Sync all". After each run (its report stored, the
// worker gone, the process idle again) the program's resident size is
// read. The figure is the size after the last run beside the size after
// the second (the first run's set-up — the screens, the caches, the
// database's pages — is in both): a program that runs for weeks levels off,
// so the goal is 1.1.
//
//   bench_long_run_memory   (the WebDAV server, the keyring and Xvfb in the
//   environment; WENDLEMARK_BENCH_LONG_RUN_FILES sets N,
//   WENDLEMARK_BENCH_LONG_RUN_RUNS sets R)
#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "program_pull.h"

using namespace wendlemark;
using namespace wendlemark::bench::pull;

namespace {

// The pairings list's "Sync all" in the program's first window.
constexpr int kSyncAllX = 998;
constexpr int kSyncAllY = 51;

// The resident size once it has stopped moving for a second (what the
// run's end set off on the main thread has been done).
std::int64_t settledResidentBytes(Program& program) {
    std::int64_t last = program.residentBytes();
    double lastCpu = program.mainThreadCpuSeconds();
    for (int quiet = 0, i = 0; quiet < 4 && i < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        const std::int64_t now = program.residentBytes();
        const double cpu = program.mainThreadCpuSeconds();
        quiet = now == last && cpu == lastCpu ? quiet + 1 : 0;
        last = now;
        lastCpu = cpu;
    }
    return last;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    try {
        if (env("WENDLEMARK_TEST_KEYRING") != "1" || env("XDG_DATA_HOME").empty())
            throw std::runtime_error("no private keyring: run scripts/bench long_run_memory");
        const int files = bench::envInt("WENDLEMARK_BENCH_LONG_RUN_FILES", 50000);
        const int runs = std::max(3, bench::envInt("WENDLEMARK_BENCH_LONG_RUN_RUNS", 10));
        const fs::path scratch =
            fs::path(bench::scratchDir()) / ("long-run-memory-" + std::to_string(::getpid()));
        fs::create_directories(scratch);
        const RemoteTree tree("long-run-memory-" + std::to_string(::getpid()), files);
        const fs::path home = fs::path(env("XDG_DATA_HOME")) / "wendlemark";
        const fs::path local = scratch / "local";
        fs::create_directories(local);
        seedProgram(home, local, tree.prefix);
        Program program(QStringLiteral(WENDLEMARK_PROGRAM), scratch / "program.log");
        program.expectLog("Application shown", 1, std::chrono::seconds(60));
        std::this_thread::sleep_for(std::chrono::seconds(1));
        std::printf("idle: %.1f MB resident\n", settledResidentBytes(program) / 1e6);
        std::vector<std::int64_t> resident;
        for (int number = 1; number <= runs; ++number) {
            if (number > 1)
                tree.touchAll(number);
            program.click(kSyncAllX, kSyncAllY);
            program.expectLog(kRunStarts, static_cast<std::size_t>(number),
                              std::chrono::seconds(30));
            program.expectLog(kRunEnded, static_cast<std::size_t>(number),
                              std::chrono::minutes(20));
            const SyncReport report =
                storedReport(home / "wendlemark.db", static_cast<std::size_t>(number));
            if (report.status != SyncStatus::ok || report.filesTransferred != files) {
                throw std::runtime_error("run " + std::to_string(number) + " ended " +
                                         std::string(toName(report.status)) + " with " +
                                         std::to_string(report.filesTransferred) + " files");
            }
            resident.push_back(settledResidentBytes(program));
            // For finding what grows: the program's mappings after each run.
            if (const std::string dir = env("WENDLEMARK_BENCH_SMAPS_DIR"); !dir.empty()) {
                std::ofstream(fs::path(dir) / ("smaps-" + std::to_string(number)))
                    << readText("/proc/" + std::to_string(program.pid()) + "/smaps");
            }
            std::printf("run %d: %d files in %.1f s; %.1f MB resident\n", number, files,
                        static_cast<double>(report.durationMs) / 1000.0,
                        static_cast<double>(resident.back()) / 1e6);
            std::fflush(stdout);
        }
        program.stop();
        bench::report("long_run_memory.resident_after_" + std::to_string(runs) + "_runs_of_" +
                          std::to_string(files) + "files_vs_second",
                      static_cast<double>(resident.back()), static_cast<double>(resident.at(1)),
                      1.1);
        fs::remove_all(scratch);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "long_run_memory bench failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
