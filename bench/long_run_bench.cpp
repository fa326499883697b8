// The window through a long run: the real `wendlemark` (program_pull.h)
// pulls N small files (default 50,000) from the WebDAV test server, once
// with the pairings list shown (the baseline) and once with the pairing's
// detail page open (ours), each run from a fresh database, index and local
// folder, started by a click on the screen's "Sync now". During each run:
// - every 250 ms the mouse is moved to another point of the window, and
//   the time from the move to the first frame swapped after the window
//   handled it is taken (its 95th percentile, goal 100 ms);
// - the count the screens were last handed is compared with the files
//   already in the local folder: the figure is the longest time by which
//   the shown count trailed the true one (goal one second);
// - the time from the run's end (its report's) to the status leaving
//   "Syncing" (goal one second);
// - the main thread's CPU share over the run.
// The budgets are BENCH lines with the budget as baseline (goal 1.0); the
// ratios against the pairings list are guards of their own.
//
//   bench_long_run   (the WebDAV server, the keyring and Xvfb in the
//   environment; WENDLEMARK_BENCH_LONG_RUN_FILES sets N)
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "program_pull.h"

using namespace wendlemark;
using namespace wendlemark::bench::pull;

namespace {

// Where the screens put things in the program's first window (its default
// size, the wide layout): the pairing's row in the pairings list, the
// list's "Sync all" (its one pairing), the detail page's "Sync now", and on
// each screen two controls the mouse moves between (hovering only).
struct Layout {
    int rowX = 0, rowY = 0;
    int listSyncX = 0, listSyncY = 0;
    int detailSyncX = 0, detailSyncY = 0;
    int listProbeX = 0, listProbeY1 = 0, listProbeY2 = 0;
    int detailProbeY = 0, detailProbeX1 = 0, detailProbeX2 = 0;
};

Layout layoutFor() {
    Layout l;
    l.rowX = bench::envInt("WENDLEMARK_BENCH_LONG_RUN_ROW_X", 280);
    l.rowY = bench::envInt("WENDLEMARK_BENCH_LONG_RUN_ROW_Y", 169);
    l.listSyncX = bench::envInt("WENDLEMARK_BENCH_LONG_RUN_LIST_SYNC_X", 998);
    l.listSyncY = bench::envInt("WENDLEMARK_BENCH_LONG_RUN_LIST_SYNC_Y", 51);
    l.detailSyncX = bench::envInt("WENDLEMARK_BENCH_LONG_RUN_DETAIL_SYNC_X", 938);
    l.detailSyncY = bench::envInt("WENDLEMARK_BENCH_LONG_RUN_DETAIL_SYNC_Y", 47);
    // The sidebar's "Accounts" and "Activity"; the detail page's "Pause
    // syncing" and its menu button.
    l.listProbeX = 90;
    l.listProbeY1 = 148;
    l.listProbeY2 = 191;
    l.detailProbeY = 47;
    l.detailProbeX1 = 796;
    l.detailProbeX2 = 1027;
    return l;
}

struct Scene {
    std::vector<double> latencies;  // seconds, one per probe
    double countLag = 0;            // seconds, the longest
    double statusAfterEnd = 0;      // seconds
    double mainThreadShare = 0;     // of one core, over the run
    int files = 0;
};

double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size()))) - 1;
    return values[std::min(at, values.size() - 1)];
}

// The first line at or after `from` whose text holds `text`, from index
// `start` on; its index, or lines.size().
std::size_t findFrom(const std::vector<LogLine>& lines, std::size_t start, double from,
                     const std::string& text) {
    for (std::size_t i = start; i < lines.size(); ++i) {
        if (lines[i].time >= from && lines[i].text.find(text) != std::string::npos)
            return i;
    }
    return lines.size();
}

// The status lines ("status of bench-pull KIND DONE TOTAL") in time order.
struct Shown {
    double time;
    std::string kind;
    long done;
};
std::vector<Shown> shownStatuses(const std::vector<LogLine>& lines) {
    std::vector<Shown> shown;
    const std::string prefix = std::string("status of ") + kPairingId + " ";
    for (const LogLine& line : lines) {
        const std::size_t at = line.text.find(prefix);
        if (at == std::string::npos)
            continue;
        std::istringstream fields(line.text.substr(at + prefix.size()));
        Shown s{line.time, "", 0};
        fields >> s.kind >> s.done;
        shown.push_back(s);
    }
    return shown;
}

Scene runScene(bool detail, const RemoteTree& tree, const fs::path& scratch, const Layout& layout,
               int round) {
    const std::string name = std::string(detail ? "detail" : "list") + "-" + std::to_string(round);
    const fs::path home = fs::path(env("XDG_DATA_HOME")) / "wendlemark";
    const fs::path local = scratch / ("local-" + name);
    fs::remove_all(local);
    fs::create_directories(local);
    seedProgram(home, local, tree.prefix);
    Program program(QStringLiteral(WENDLEMARK_PROGRAM), scratch / ("program-" + name + ".log"));
    program.expectLog("Application shown", 1, std::chrono::seconds(60));
    if (const std::string shot = env("WENDLEMARK_BENCH_LONG_RUN_SHOT"); !shot.empty()) {
        // For finding the layout's points: the screen as the benchmark finds it.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        run("import -window root " + shot + "-" + name + "-home.png");
        program.click(layout.rowX, layout.rowY);
        std::this_thread::sleep_for(std::chrono::seconds(3));
        run("import -window root " + shot + "-" + name + "-detail.png");
        throw std::runtime_error("screenshots taken");
    }
    if (detail) {
        program.click(layout.rowX, layout.rowY);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        program.click(layout.detailSyncX, layout.detailSyncY);
    } else {
        program.click(layout.listSyncX, layout.listSyncY);
    }
    program.expectLog(kRunStarts, 1, std::chrono::seconds(20));
    const double started = program.timesOf(kRunStarts).front();
    const double cpuStarted = program.mainThreadCpuSeconds();

    Scene scene;
    // (time, files in the folder) as the benchmark counted them, every
    // 100 ms, beside the probes (which wait for the window).
    std::vector<std::pair<double, int>> truth;
    std::atomic<bool> counting{true};
    std::thread counter([&] {
        while (counting) {
            const double time = monotonicNow();
            truth.emplace_back(time, filesIn(local));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    struct Joined {
        std::atomic<bool>& counting;
        std::thread& counter;
        ~Joined() {
            counting = false;
            if (counter.joinable())
                counter.join();
        }
    } joined{counting, counter};
    bool up = false;
    while (program.timesOf(kRunEnded).empty()) {
        const double sent = monotonicNow();
        up = !up;
        if (detail)
            program.moveMouse(up ? layout.detailProbeX1 : layout.detailProbeX2,
                              layout.detailProbeY);
        else
            program.moveMouse(layout.listProbeX, up ? layout.listProbeY1 : layout.listProbeY2);
        // The window's answer: the input handled, then a frame.
        double answered = -1;
        while (answered < 0 && monotonicNow() - sent < 30) {
            const std::vector<LogLine>& lines = program.lines();
            const std::size_t input = findFrom(lines, 0, sent, "wendlemark.frames: input");
            if (input < lines.size()) {
                const std::size_t frame =
                    findFrom(lines, input + 1, lines[input].time, "wendlemark.frames: frame");
                if (frame < lines.size())
                    answered = lines[frame].time;
            }
            if (answered < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        scene.latencies.push_back(answered < 0 ? 30 : answered - sent);
        const double next = sent + 0.25;
        while (monotonicNow() < next)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    counting = false;
    counter.join();
    const double cpuEnded = program.mainThreadCpuSeconds();
    const double ended = program.timesOf(kRunEnded).front();
    scene.mainThreadShare = (cpuEnded - cpuStarted) / std::max(1e-3, ended - started);
    // The status once the run is over, and the report's end.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const fs::path database = home / "wendlemark.db";
    const SyncReport report = storedReport(database, 1);
    scene.files = static_cast<int>(report.filesTransferred);
    if (report.status != SyncStatus::ok || scene.files != tree.files) {
        throw std::runtime_error("the " + name + " run ended " +
                                 std::string(toName(report.status)) + " with " +
                                 std::to_string(scene.files) + " files");
    }
    const double reportEnd = monotonicOf(report.startedAtMs + report.durationMs);
    const std::vector<Shown> shown = shownStatuses(program.lines());
    double leftSyncing = -1;
    for (const Shown& s : shown) {
        if (s.time > started && s.kind != "syncing") {
            leftSyncing = s.time;
            break;
        }
    }
    if (leftSyncing < 0)
        throw std::runtime_error("the " + name + " run's status never left syncing");
    scene.statusAfterEnd = std::max(0.0, leftSyncing - reportEnd);
    // For each count taken, the count shown then; the lag is how long ago
    // the folder held as few files as the screens still showed.
    for (const auto& [time, files] : truth) {
        long shownDone = 0;
        for (const Shown& s : shown) {
            if (s.time > time)
                break;
            if (s.kind == "syncing")
                shownDone = s.done;
        }
        if (shownDone >= files)
            continue;
        double since = started;
        for (const auto& [earlier, count] : truth) {
            if (count > shownDone)
                break;
            since = earlier;
        }
        scene.countLag = std::max(scene.countLag, time - since);
    }
    std::printf(
        "%s: %d files in %.1f s; input to frame p50 %.3f s, p95 %.3f s, max %.3f s (%zu "
        "probes); shown count at most %.2f s behind; status left syncing %.2f s after the "
        "run's end; main thread %.0f %%\n",
        name.c_str(), scene.files, ended - started, percentile(scene.latencies, 0.5),
        percentile(scene.latencies, 0.95),
        *std::max_element(scene.latencies.begin(), scene.latencies.end()), scene.latencies.size(),
        scene.countLag, scene.statusAfterEnd, scene.mainThreadShare * 100);
    std::fflush(stdout);
    program.stop();
    fs::remove_all(local);
    return scene;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    try {
        if (env("WENDLEMARK_TEST_KEYRING") != "1" || env("XDG_DATA_HOME").empty())
            throw std::runtime_error("no private keyring: run scripts/bench long_run");
        const int files = bench::envInt("WENDLEMARK_BENCH_LONG_RUN_FILES", 50000);
        const int rounds = std::max(1, bench::envInt("WENDLEMARK_BENCH_REPEATS", 1));
        const fs::path scratch =
            fs::path(bench::scratchDir()) / ("long-run-" + std::to_string(::getpid()));
        fs::create_directories(scratch);
        const RemoteTree tree("long-run-" + std::to_string(::getpid()), files);
        const Layout layout = layoutFor();
        std::vector<double> ours, base;
        double oursLag = 0, baseLag = 0, oursEnd = 0, baseEnd = 0, oursCpu = 0, baseCpu = 0;
        for (int round = 0; round < rounds; ++round) {
            // In turn, so that the machine's load reaches both alike.
            const bool detailFirst = round % 2 == 1;
            Scene a = runScene(detailFirst, tree, scratch, layout, round);
            Scene b = runScene(!detailFirst, tree, scratch, layout, round);
            Scene& detail = detailFirst ? a : b;
            Scene& list = detailFirst ? b : a;
            ours.insert(ours.end(), detail.latencies.begin(), detail.latencies.end());
            base.insert(base.end(), list.latencies.begin(), list.latencies.end());
            oursLag = std::max(oursLag, detail.countLag);
            baseLag = std::max(baseLag, list.countLag);
            oursEnd = std::max(oursEnd, detail.statusAfterEnd);
            baseEnd = std::max(baseEnd, list.statusAfterEnd);
            oursCpu = std::max(oursCpu, detail.mainThreadShare);
            baseCpu = std::max(baseCpu, list.mainThreadShare);
        }
        const std::string n = std::to_string(files);
        const double p95 = percentile(ours, 0.95);
        bench::report("long_run.detail_input_to_frame_p95_" + n + "files_vs_budget", p95, 0.1, 1.0);
        bench::report("long_run.detail_count_lag_" + n + "files_vs_budget", oursLag, 1.0, 1.0);
        bench::report("long_run.detail_status_after_end_" + n + "files_vs_budget", oursEnd, 1.0,
                      1.0);
        bench::report("long_run.detail_input_to_frame_p95_" + n + "files", p95,
                      percentile(base, 0.95), 3.0);
        bench::report("long_run.detail_main_thread_share_" + n + "files", oursCpu, baseCpu, 3.0);
        (void)baseLag;
        (void)baseEnd;
        fs::remove_all(scratch);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "long_run bench failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
