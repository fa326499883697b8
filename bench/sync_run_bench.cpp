// Whole sync runs against the in-memory fake remote side with no latency,
// so that what is measured is the engine itself:
// - a no-op run over N unchanged files (default 100000), push and two-way,
//   beside two `find -printf` walks of the tree (one for each side) and the
//   sqlite3 CLI's SELECT of the pairing's index rows;
// - the peak memory of that push run, per 100000 files, beside the peak
//   memory of `sort` holding the same three listings as text, and per file
//   beside the budget of 400 bytes;
// - the same no-op push over L files (default 1000000): its time beside the
//   N-file run's (linear growth: at most 1.1 x L/N), its memory per file
//   beside the same budget;
// - a first push of M small files (default 10000) to an empty remote side,
//   beside `cp -r` of the tree plus M index rows committed one by one.
// WENDLEMARK_BENCH_RUN_FILES, WENDLEMARK_BENCH_RUN_LARGE_FILES (0 leaves the
// large run out) and WENDLEMARK_BENCH_PUSH_FILES shrink N, L and M.
// Peak memory is the kernel's high-water mark of resident memory during the
// run, less what was resident before it (the fake remote side's own files
// included there).
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "engine.h"
#include "filter/filter_evaluator.h"
#include "index/sqlite_index_store.h"
#include "local/local_scan.h"
#include "testkit/fake_provider.h"

namespace fs = std::filesystem;
using namespace wendlemark;

namespace {

constexpr const char* kPairing = "bench";
// What a no-op run may hold per file at its peak.
constexpr double kBytesPerFileBudget = 400;

// What bench::makeFileTree writes into file number i.
std::string contentOf(long i) {
    return std::string(static_cast<std::size_t>(i % 64), 'x');
}

void freshIndex(const fs::path& path) {
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(path.string() + suffix);
}

std::int64_t statusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) == 0)
            return std::strtoll(line.c_str() + std::string(key).size(), nullptr, 10);
    }
    return -1;
}

// Resets the kernel's high-water mark of this process's resident memory to
// what is resident now.
bool resetPeakRss() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return static_cast<bool>(out);
}

struct RunResult {
    std::size_t events = 0;
    std::size_t ops = 0;
};

RunResult runOnce(IndexStore& index, testkit::FakeProvider& provider, const fs::path& root,
                  SyncDirection direction) {
    RunResult result;
    SyncEngine engine(index);
    engine.run(4, PairingConfig{kPairing, root.string(), direction, {}, "bench"}, provider,
               [&](const SyncEvent& event) {
                   ++result.events;
                   if (std::holds_alternative<OpStarted>(event))
                       ++result.ops;
               });
    return result;
}

double cpuSeconds() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct NoOpFigures {
    double pushSeconds = 0;
    double pushCpuSeconds = 0;
    std::int64_t peakBytes = -1;  // -1: not measurable here
};

// The no-op runs over `files` files; `full` adds the two-way run, the
// baselines and their figures.
NoOpFigures noOpRuns(long files, bool full) {
    const fs::path scratch = bench::scratchDir();
    const fs::path root = scratch / ("sync-run-tree-" + std::to_string(files));
    std::printf("generating %ld files under %s\n", files, root.c_str());
    bench::makeFileTree(root.string(), files);

    // Both sides and the index as a finished sync leaves them.
    const fs::path indexFile = scratch / "sync-run-noop.db";
    freshIndex(indexFile);
    testkit::FakeProvider provider;
    {
        SqliteIndexStore store(indexFile.string());
        const LocalScanResult scan = scanLocalFiltered(root.string(), FilterEvaluator());
        std::vector<IndexEntry> rows;
        rows.reserve(scan.includedFiles.size());
        for (const LocalEntry& entry : scan.includedFiles) {
            const long i =
                std::strtol(entry.relPath.c_str() + entry.relPath.rfind('-') + 1, nullptr, 10);
            const RemoteEntry stored =
                provider.putFile(entry.relPath, contentOf(i), 1'700'000'000'000);
            rows.push_back(IndexEntry{entry.relPath, entry.size, entry.modifiedMicros, std::nullopt,
                                      stored.versionToken, 1'700'000'000'000});
        }
        store.writeBatch(kPairing, rows, {});
    }

    SqliteIndexStore store(indexFile.string());
    // Memory first, on a run whose peak nothing else shares. The heap the
    // set-up freed goes back to the kernel first: the run reusing it would
    // otherwise not show in the high-water mark.
    ::malloc_trim(0);
    const std::int64_t before = statusKb("VmRSS:") * 1024;
    const bool peakReset = resetPeakRss();
    const RunResult first = runOnce(store, provider, root, SyncDirection::push);
    const std::int64_t peak = statusKb("VmHWM:") * 1024;
    if (first.ops != 0)
        throw std::runtime_error("the no-op run planned operations");

    const std::string tag = std::to_string(files);
    if (peakReset) {
        std::printf("no-op run over %ld files: resident before %.1f MiB, peak %.1f MiB\n", files,
                    before / 1048576.0, peak / 1048576.0);
        bench::report("sync_run.noop_push_" + tag + "_files_peak_bytes_per_file_vs_budget",
                      static_cast<double>(peak - before) / static_cast<double>(files),
                      kBytesPerFileBudget, 1.0);
    }
    NoOpFigures figures{0, 0, peakReset ? peak - before : -1};
    // Push runs keep their best wall time and their best CPU time (this
    // process's threads, user and system): the second shows how the work
    // grows even on a machine busy with other things.
    const auto timeRun = [&](SyncDirection direction) {
        return [&, direction] {
            const double cpuBefore = cpuSeconds();
            const double wall = bench::timeIt([&] { runOnce(store, provider, root, direction); });
            if (direction == SyncDirection::push) {
                const double cpu = cpuSeconds() - cpuBefore;
                if (figures.pushCpuSeconds == 0 || cpu < figures.pushCpuSeconds)
                    figures.pushCpuSeconds = cpu;
            }
            return wall;
        };
    };
    if (!full) {
        figures.pushSeconds = bench::bestOf(3, timeRun(SyncDirection::push));
        store.close();
        freshIndex(indexFile);
        return figures;
    }

    const std::string listingText = (scratch / "sync-run-listings.txt").string();
    const std::string select =
        "sqlite3 '" + indexFile.string() +
        "' \"SELECT rel_path, local_size, local_mtime_ms, content_hash, remote_ref, "
        "last_synced_at_ms FROM sync_index WHERE pairing_id = '" +
        kPairing + "'\"";
    const std::string find = "find '" + root.string() + "' -printf '%s %T@ %P\\n'";
    const std::string baseline =
        find + " > /dev/null && " + find + " > /dev/null && " + select + " > /dev/null";
    bench::timeCommand(baseline);  // warm the cache for both
    const double push = bench::bestOf(3, timeRun(SyncDirection::push));
    const double twoWay = bench::bestOf(3, timeRun(SyncDirection::twoWay));
    const double base = bench::bestOf(3, [&] { return bench::timeCommand(baseline); });
    figures.pushSeconds = push;
    bench::report("sync_run.noop_push_" + tag + "_files_vs_two_finds_and_index_select", push, base,
                  3.0);
    bench::report("sync_run.noop_twoWay_" + tag + "_files_vs_two_finds_and_index_select", twoWay,
                  base, 3.0);

    // What `sort` needs to hold the local listing, the remote listing and the
    // index rows as text: the least a comparison of the three can keep.
    bench::timeCommand("{ " + find + "; " + find + "; " + select + "; } > '" + listingText + "'");
    const std::int64_t sortPeak =
        bench::measureCommand("LC_ALL=C sort '" + listingText + "' > /dev/null").peakRssBytes;
    fs::remove(listingText);
    if (peakReset) {
        const double scale = 100000.0 / static_cast<double>(files);
        bench::report("sync_run.noop_peak_memory_bytes_per_100000_files_vs_sort_of_the_listings",
                      static_cast<double>(peak - before) * scale,
                      static_cast<double>(sortPeak) * scale, 4.0);
    } else {
        std::printf("peak memory not measured: /proc/self/clear_refs is not writable here\n");
    }
    store.close();
    freshIndex(indexFile);
    return figures;
}

void firstPush(long files) {
    const fs::path scratch = bench::scratchDir();
    const fs::path root = scratch / ("sync-push-tree-" + std::to_string(files));
    std::printf("generating %ld files under %s\n", files, root.c_str());
    bench::makeFileTree(root.string(), files);
    const fs::path indexFile = scratch / "sync-run-push.db";

    std::size_t uploads = 0;
    const auto ours = [&] {
        freshIndex(indexFile);
        SqliteIndexStore store(indexFile.string());
        testkit::FakeProvider provider;
        const double t = bench::timeIt(
            [&] { uploads = runOnce(store, provider, root, SyncDirection::push).ops; });
        return t;
    };
    const fs::path copy = scratch / "sync-push-copy";
    const auto baseline = [&] {
        fs::remove_all(copy);
        const double cp =
            bench::timeCommand("cp -r '" + root.string() + "' '" + copy.string() + "'");
        fs::remove_all(copy);
        freshIndex(indexFile);
        SqliteIndexStore store(indexFile.string());
        const double commits = bench::timeIt([&] {
            for (long i = 0; i < files; ++i) {
                store.upsert(kPairing, IndexEntry{"d/s/file-" + std::to_string(i) + ".dat", i % 64,
                                                  1'700'000'000'000'000 + i, std::string(32, 'a'),
                                                  "v1", 1'700'000'000'000});
            }
        });
        return cp + commits;
    };
    ours();  // warm the cache for both
    const double o = bench::bestOf(3, ours);
    const double b = bench::bestOf(3, baseline);
    if (uploads != static_cast<std::size_t>(files))
        throw std::runtime_error("the push missed files");
    bench::report("sync_run.first_push_" + std::to_string(files) + "_files_vs_cp_and_index_commits",
                  o, b, 1.5);
    freshIndex(indexFile);
}

}  // namespace

int main() {
    const long files = bench::envInt("WENDLEMARK_BENCH_RUN_FILES", 100000);
    const NoOpFigures small = noOpRuns(files, true);
    const long largeFiles = bench::envInt("WENDLEMARK_BENCH_RUN_LARGE_FILES", 1000000);
    if (largeFiles > files) {
        const NoOpFigures large = noOpRuns(largeFiles, false);
        const double scale = static_cast<double>(largeFiles) / static_cast<double>(files);
        const std::string name = "sync_run.noop_push_" + std::to_string(largeFiles) + "_files_vs_" +
                                 std::to_string(files) + "_files";
        bench::report(name, large.pushSeconds, small.pushSeconds, 1.1 * scale);
        bench::report(name + "_cpu", large.pushCpuSeconds, small.pushCpuSeconds, 1.1 * scale);
    }
    firstPush(bench::envInt("WENDLEMARK_BENCH_PUSH_FILES", 10000));
    return 0;
}
