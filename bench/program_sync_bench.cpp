// Syncs inside the program a user runs: the real `wendlemark` (under Xvfb,
// on a private keyring, in a throwaway home; bench/run sets
// that up) with an on-change push pairing of the e2e tree (N files of
// 1-64 KiB, default 2000, and one more that sets the run off) to the WebDAV
// test server, beside tools/sync_run syncing the same folder with the same
// specification into a folder of its own with a fresh index:
// - the first push, set off by one file written into the watched folder
//   (or by the program's own request at start, where it makes one);
// - the following no-op run, set off by a file created and removed again.
// The program's figure for a run is the time from its controller handing
// the run to the runner to its end, the report stored in `activity` and the
// worker gone (the controller's log lines, timed by the program's clock);
// the report read back from `activity` must show the run's files. Its CPU
// figure is what the whole process spent from the change until it is idle
// again after the run (drawing the progress included). The baseline's are
// the wall time sync_run reports for its run (building the provider to
// disposing of it) and its process's CPU time.
// The program is seeded with the application's own database code (the
// account, the pairing, settings that skip onboarding) and the keychain:
// the account's password and a fresh "update.lastAutomaticCheck", so that
// no update check runs.
// Each figure is the best of WENDLEMARK_BENCH_REPEATS rounds (default 5),
// each round with a fresh database, index and remote folders; the program's
// runs and sync_run's are taken in turn.
//
//   bench_program_sync   (the WebDAV server's variables and the private
//   keyring in the environment)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFuture>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "data/app_database.h"
#include "data/app_settings.h"
#include "data/keychain_secrets_backend.h"
#include "data/secrets.h"
#include "data/setup_document.h"
#include "e2e_fixture.h"
#include "http/http_client.h"
#include "http/http_request.h"
#include "model/sync_report.h"
#include "services/update/update_service.h"
#include "util/sqlite.h"

namespace fs = std::filesystem;
using namespace wendlemark;

extern char** environ;

namespace {

constexpr char kAccountId[] = "bench-webdav";
constexpr char kPairingId[] = "bench-push";
constexpr char kTriggerName[] = "trigger.bin";
constexpr char kNoopChangeName[] = "noop-change.bin";

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v == nullptr ? std::string() : std::string(v);
}

std::string withSlash(std::string url) {
    if (url.empty() || url.back() != '/')
        url += '/';
    return url;
}

// The keychain answers through this thread's event loop.
template <typename T>
void await(QFuture<T> future) {
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    future.waitForFinished();  // throw what the keychain failed with
}

void webdav(const std::string& method, const std::string& path, std::initializer_list<long> ok) {
    HttpClient http;
    HttpRequest r;
    r.method = method;
    r.url = withSlash(env("WENDLEMARK_WEBDAV_URL")) + path + "/";
    r.headers.push_back({"authorization", basicAuthorization(env("WENDLEMARK_WEBDAV_USER"),
                                                             env("WENDLEMARK_WEBDAV_PASS"))});
    const HttpResponse response = http.perform(r);
    if (std::find(ok.begin(), ok.end(), response.status) == ok.end()) {
        throw std::runtime_error(method + " " + path + " answered " +
                                 std::to_string(response.status));
    }
}

void writeFile(const fs::path& file, std::size_t size) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << std::string(size, 'x');
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

// The application's support folder, filled as the application itself would
// have left it: settings past onboarding, one WebDAV account, one on-change
// push pairing of `folder` into `remotePrefix`. The keychain gets the
// account's password and a last update check of now.
void seedProgram(const fs::path& support, const fs::path& folder, const std::string& remotePrefix) {
    fs::remove_all(support);
    fs::create_directories(support);
    {
        AppDatabase db{sqlite::Database((support / "wendlemark.db").string())};
        AppSettings settings;
        settings.deviceName = "bench";
        settings.onboardingCompleted = true;
        // Nothing on the private bus would show them.
        settings.notificationsEnabled = false;
        db.saveSettings(settings);
        db.insertAccount({kAccountId,
                          "Bench WebDAV",
                          ProviderKind::webdav,
                          {{"baseUrl", env("WENDLEMARK_WEBDAV_URL")},
                           {"username", env("WENDLEMARK_WEBDAV_USER")}}});
        Pairing pairing;
        pairing.id = kPairingId;
        pairing.name = "Bench push";
        pairing.localPath = folder.string();
        pairing.accountId = kAccountId;
        pairing.remotePrefix = remotePrefix;
        pairing.direction = "push";
        pairing.scheduleKind = ScheduleKind::onChange;
        pairing.concurrency = 4;
        db.insertPairing(pairing);
    }
    auto keychain = std::make_shared<KeychainSecretsBackend>();
    await(SecretsStore(keychain).saveSecret(
        kAccountId, FieldValues{{"password", env("WENDLEMARK_WEBDAV_PASS")}}));
    const auto now =
        std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
    await(keychain->write(std::string(kLastAutomaticCheckItemKey), formatSetupTime(now)));
}

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// CPU seconds (user and system) that a /proc stat file gives: a process's
// so far, its ended threads included, or one thread's.
double cpuSecondsIn(const std::string& statFile) {
    const std::string stat = readText(statFile);
    const std::size_t end = stat.rfind(')');
    if (end == std::string::npos)
        throw std::runtime_error("cannot read the CPU time in " + statFile);
    std::istringstream fields(stat.substr(end + 2));
    std::string field;
    std::int64_t utime = 0;
    std::int64_t stime = 0;
    // From the process state (field 3) on; utime and stime are fields 14 and 15.
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14)
            utime = std::stoll(field);
        else if (index == 15)
            stime = std::stoll(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

constexpr char kRunStarts[] = "sync of bench-push starts";
constexpr char kRunEnded[] = "sync of bench-push ended";

// The real program, started in this process's environment (the private
// keyring's bus and home, the X server), its log going to a file with each
// line's time on the monotonic clock.
class Program {
public:
    Program(const QString& executable, fs::path log) : log_(std::move(log)) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The X server's windows, drawn as the program's own tests under
        // Xvfb draw them: llvmpipe's OpenGL would measure an emulated GPU.
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        // The controller's lines for a run's start and end, and when each
        // came ("boot": seconds on CLOCK_MONOTONIC).
        environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                           QStringLiteral("wendlemark.controller.debug=true"));
        environment.insert(QStringLiteral("QT_MESSAGE_PATTERN"),
                           QStringLiteral("%{time boot} %{category}: %{message}"));
        process_.setProcessEnvironment(environment);
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QString::fromStdString(log_.string()));
        process_.start(executable, {});
        if (!process_.waitForStarted(10000))
            throw std::runtime_error("cannot start " + executable.toStdString());
    }
    ~Program() { stop(); }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The times (monotonic seconds) of the log's lines that hold `text`.
    std::vector<double> linesWith(const std::string& text) const {
        std::vector<double> times;
        std::istringstream lines(readText(log_));
        std::string line;
        while (std::getline(lines, line)) {
            if (line.find(text) != std::string::npos)
                times.push_back(std::stod(line));
        }
        return times;
    }

    // Waits until the log holds `text` `count` times; false when `limit`
    // passed first.
    bool waitForLog(const std::string& text, std::size_t count, std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (linesWith(text).size() < count) {
            if (process_.state() == QProcess::NotRunning)
                throw std::runtime_error("the program ended:\n" + readText(log_));
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    void expectLog(const std::string& text, std::size_t count, std::chrono::milliseconds limit) {
        if (!waitForLog(text, count, limit)) {
            throw std::runtime_error("the program did not log \"" + text + "\" in time:\n" +
                                     readText(log_));
        }
    }

    double cpuSeconds() const { return cpuSecondsIn(procFile("stat")); }
    // The main thread's alone: the event loop, the screens, the records.
    double mainThreadCpuSeconds() const {
        return cpuSecondsIn(procFile("task/" + std::to_string(process_.processId()) + "/stat"));
    }

    // The CPU time once the process has used none for a while: the
    // screens' work after a run counts with the run.
    double settledCpuSeconds() const {
        double last = cpuSeconds();
        int quiet = 0;
        for (int i = 0; i < 100 && quiet < 3; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const double now = cpuSeconds();
            quiet = now == last ? quiet + 1 : 0;
            last = now;
        }
        return last;
    }

    void stop() {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }

private:
    std::string procFile(const std::string& name) const {
        return "/proc/" + std::to_string(process_.processId()) + "/" + name;
    }

    QProcess process_;
    fs::path log_;
};

struct Measured {
    double seconds = 0;
    double cpuSeconds = 0;
    std::int64_t filesTransferred = 0;
    // For the program's runs: of `seconds`, the part after the end its
    // report gives (the records stored, the screens told, the worker gone);
    // of `cpuSeconds`, the main thread's.
    double afterReportEnd = 0;
    double mainThreadCpuSeconds = 0;
};

// Seconds on CLOCK_MONOTONIC (the program's "boot" log times) of a time
// given in milliseconds since the epoch.
double monotonicOf(std::int64_t epochMs) {
    timespec mono{};
    timespec real{};
    ::clock_gettime(CLOCK_MONOTONIC, &mono);
    ::clock_gettime(CLOCK_REALTIME, &real);
    const double offset = (static_cast<double>(real.tv_sec) + real.tv_nsec / 1e9) -
                          (static_cast<double>(mono.tv_sec) + mono.tv_nsec / 1e9);
    return static_cast<double>(epochMs) / 1000.0 - offset;
}

// The `number`th report of the pairing in the program's activity table.
SyncReport storedReport(const fs::path& database, std::size_t number) {
    sqlite::Database db(database.string());
    auto select = db.prepare("SELECT report_json FROM activity WHERE pairing_id = ? ORDER BY id");
    select.bind(1, kPairingId);
    std::size_t row = 0;
    while (select.step()) {
        if (++row == number)
            return SyncReport::fromJsonText(select.requireText(0));
    }
    throw std::runtime_error("the activity table holds " + std::to_string(row) + " reports, not " +
                             std::to_string(number));
}

// The program's run number `number`. `change` sets it off, unless the run
// has started already (a request the program made of its own).
Measured programRun(Program& program, const fs::path& database, std::size_t number,
                    const std::function<void()>& change) {
    const double cpuBefore = program.cpuSeconds();
    const double mainBefore = program.mainThreadCpuSeconds();
    if (program.linesWith(kRunStarts).size() < number)
        change();
    program.expectLog(kRunEnded, number, std::chrono::minutes(10));
    const double cpuAfter = program.settledCpuSeconds();
    const double mainAfter = program.mainThreadCpuSeconds();
    const double started = program.linesWith(kRunStarts).at(number - 1);
    const double ended = program.linesWith(kRunEnded).at(number - 1);
    const SyncReport report = storedReport(database, number);
    if (report.status != SyncStatus::ok) {
        throw std::runtime_error("the program's run " + std::to_string(number) + " ended " +
                                 std::string(toName(report.status)) + ": " + report.toJsonText());
    }
    const double reportEnd = monotonicOf(report.startedAtMs + report.durationMs);
    return Measured{ended - started, cpuAfter - cpuBefore, report.filesTransferred,
                    ended - reportEnd, mainAfter - mainBefore};
}

// One sync_run: its own wall time and its process's CPU time.
Measured toolRun(const std::string& syncRun, const fs::path& folder, const fs::path& spec,
                 const fs::path& index, const fs::path& scratch) {
    const fs::path out = scratch / "sync_run.out";
    const fs::path err = scratch / "sync_run.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> args = {syncRun,        folder.string(), spec.string(),
                                     index.string(), "push",          "4"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, syncRun.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("cannot start " + syncRun);
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("sync_run failed:\n" + readText(err));
    }
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    Measured m;
    m.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    std::istringstream lines(readText(err));
    std::string line;
    bool timed = false;
    while (std::getline(lines, line)) {
        if (line.rfind("wall: ", 0) == 0) {
            m.seconds = std::stod(line.substr(6));
            timed = true;
        }
    }
    if (!timed)
        throw std::runtime_error("sync_run printed no wall time");
    m.filesTransferred = nlohmann::json::parse(readText(out)).at("filesTransferred").get<int>();
    return m;
}

void writeSpec(const fs::path& file, const std::string& remotePrefix) {
    nlohmann::ordered_json spec;
    spec["kind"] = "webdav";
    spec["settings"] = {{"baseUrl", env("WENDLEMARK_WEBDAV_URL")},
                        {"username", env("WENDLEMARK_WEBDAV_USER")}};
    spec["secrets"] = {{"password", env("WENDLEMARK_WEBDAV_PASS")}};
    spec["remotePrefix"] = remotePrefix;
    std::ofstream(file) << spec.dump(2);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
}

void expectTransferred(const char* what, const Measured& m, std::int64_t files) {
    if (m.filesTransferred != files) {
        throw std::runtime_error(std::string(what) + " transferred " +
                                 std::to_string(m.filesTransferred) + " files, not " +
                                 std::to_string(files));
    }
}

struct Best {
    double push = std::numeric_limits<double>::infinity();
    double pushCpu = std::numeric_limits<double>::infinity();
    double noop = std::numeric_limits<double>::infinity();
    double noopCpu = std::numeric_limits<double>::infinity();

    void add(const Measured& push_, const Measured& noop_) {
        push = std::min(push, push_.seconds);
        pushCpu = std::min(pushCpu, push_.cpuSeconds);
        noop = std::min(noop, noop_.seconds);
        noopCpu = std::min(noopCpu, noop_.cpuSeconds);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    try {
        // The seeding writes the keychain: only ever a throwaway one.
        if (env("WENDLEMARK_TEST_KEYRING") != "1" || env("XDG_DATA_HOME").empty())
            throw std::runtime_error("no private keyring: run scripts/bench program_sync");
        const QString program = QStringLiteral(WENDLEMARK_PROGRAM);
        const std::string syncRun = SYNC_RUN;
        const int files = bench::envInt("WENDLEMARK_BENCH_PROGRAM_SYNC_FILES", 2000);
        const int rounds = std::max(1, bench::envInt("WENDLEMARK_BENCH_REPEATS", 5));
        const fs::path scratch =
            fs::path(bench::scratchDir()) / ("program-sync-" + std::to_string(::getpid()));
        fs::create_directories(scratch);
        const bench::SmallFileTree tree = bench::makeSmallFileTree(scratch / "tree", files);
        const fs::path support = fs::path(env("XDG_DATA_HOME")) / "wendlemark";
        const fs::path database = support / "wendlemark.db";

        Best ours;
        Best baseline;
        for (int round = 0; round < rounds; ++round) {
            const std::string base =
                "program-sync-" + std::to_string(::getpid()) + "-" + std::to_string(round);
            webdav("MKCOL", base, {201});
            webdav("MKCOL", base + "/program", {201});
            webdav("MKCOL", base + "/sync_run", {201});
            seedProgram(support, tree.root, base + "/program");
            const fs::path spec = scratch / "spec.json";
            writeSpec(spec, base + "/sync_run");
            const fs::path index = scratch / ("index-" + std::to_string(round) + ".db");
            const fs::path trigger = tree.root / kTriggerName;
            const fs::path noopChange = tree.root / kNoopChangeName;
            // A change that leaves the folder's files as they were.
            auto touchFolder = [&] {
                writeFile(noopChange, 1);
                fs::remove(noopChange);
            };

            // In turn: the program first in one round, sync_run in the next,
            // so that the machine's changing load reaches both alike. Where
            // the program comes first, writing the new file sets its push
            // off; where sync_run does, the file is written before its push
            // and the program, started only afterwards (sync_run's push would
            // otherwise run beside a request the program makes at its
            // start), is set off by a change that leaves the files alone.
            const bool programFirst = round % 2 == 0;
            Measured programPush, programNoop, toolPush, toolNoop;
            if (!programFirst) {
                writeFile(trigger, 4096);
                toolPush = toolRun(syncRun, tree.root, spec, index, scratch);
            }
            {
                Program running(program, scratch / ("program-" + std::to_string(round) + ".log"));
                running.expectLog("Application shown", 1, std::chrono::seconds(60));
                // A program that requests the pairing at its start does so
                // at once; give it the time to, then set the run off.
                running.waitForLog(kRunStarts, 1, std::chrono::seconds(3));
                programPush = programRun(running, database, 1, [&] {
                    if (programFirst)
                        writeFile(trigger, 4096);
                    else
                        touchFolder();
                });
                if (programFirst)
                    toolPush = toolRun(syncRun, tree.root, spec, index, scratch);
                auto noop = [&] { programNoop = programRun(running, database, 2, touchFolder); };
                if (programFirst)
                    noop();
                toolNoop = toolRun(syncRun, tree.root, spec, index, scratch);
                if (!programFirst)
                    noop();
                running.stop();
            }
            // The new file is missing only where the program pushed of its
            // own before it was written.
            const std::int64_t pushed =
                static_cast<std::int64_t>(files) + (fs::exists(trigger) ? 1 : 0);
            expectTransferred("the program's first push", programPush, pushed);
            expectTransferred("sync_run's first push", toolPush, pushed);
            expectTransferred("the program's no-op run", programNoop, 0);
            expectTransferred("sync_run's no-op run", toolNoop, 0);
            std::printf(
                "round %d: first push %.3f s (%.3f s after its report's end), %.3f CPU s (%.3f "
                "on the main thread) (sync_run %.3f s, %.3f CPU s); no-op run %.3f s (%.3f s "
                "after its report's end), %.3f CPU s (%.3f on the main thread) (sync_run %.3f "
                "s, %.3f CPU s)\n",
                round + 1, programPush.seconds, programPush.afterReportEnd, programPush.cpuSeconds,
                programPush.mainThreadCpuSeconds, toolPush.seconds, toolPush.cpuSeconds,
                programNoop.seconds, programNoop.afterReportEnd, programNoop.cpuSeconds,
                programNoop.mainThreadCpuSeconds, toolNoop.seconds, toolNoop.cpuSeconds);
            std::fflush(stdout);
            ours.add(programPush, programNoop);
            baseline.add(toolPush, toolNoop);
            fs::remove(trigger);
            webdav("DELETE", base, {204});
        }
        const std::string n = std::to_string(files);
        bench::report("program_sync.first_push_" + n + "files_c4", ours.push, baseline.push, 1.15);
        bench::report("program_sync.noop_run_" + n + "files_c4", ours.noop, baseline.noop, 1.3);
        bench::report("program_sync.first_push_" + n + "files_c4_cpu", ours.pushCpu,
                      baseline.pushCpu, 1.2);
        bench::report("program_sync.noop_run_" + n + "files_c4_cpu", ours.noopCpu, baseline.noopCpu,
                      1.2);
        fs::remove_all(scratch);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "program_sync bench failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
