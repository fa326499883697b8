// The real `wendlemark` pulling a large tree of small files from the WebDAV
// test server, for the benchmarks that watch the program through a long
// run (long_run, long_run_memory). bench/run starts the program's
// surroundings: Xvfb, a private keyring in a throwaway home, the server.
//
// The tree is laid in the folder the server serves (N files of 64-320
// bytes in folders of 500), so that no upload is timed or waited for; a new
// run of the same pairing is made by giving every remote file a new
// modification time (a new ETag), so that each run downloads all of them
// again. The program is seeded with the application's own database code
// (settings past onboarding, one account, one manual pull pairing) and the
// keychain (the password, a fresh update check), and its runs are started
// as a user starts them: a click on the screen's "Sync now" (xdotool).
//
// The program logs, in the debug categories the benchmarks switch on, each
// run's start and end (the controller), each input event the window handles
// and each frame it swaps (wendlemark.frames), and each status the screens
// are handed (wendlemark.status): every line timed on CLOCK_MONOTONIC.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFuture>
#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "data/app_database.h"
#include "data/app_settings.h"
#include "data/keychain_secrets_backend.h"
#include "data/secrets.h"
#include "data/setup_document.h"
#include "model/sync_report.h"
#include "services/update/update_service.h"
#include "util/sqlite.h"

namespace wendlemark::bench::pull {

namespace fs = std::filesystem;

inline constexpr char kAccountId[] = "bench-webdav";
inline constexpr char kPairingId[] = "bench-pull";
inline constexpr char kPairingName[] = "Bench pull";
inline constexpr char kRunStarts[] = "sync of bench-pull starts";
inline constexpr char kRunEnded[] = "sync of bench-pull ended";
inline constexpr int kFilesPerFolder = 500;

inline std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v == nullptr ? std::string() : std::string(v);
}

inline std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline double monotonicNow() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Seconds on CLOCK_MONOTONIC of a time in milliseconds since the epoch.
inline double monotonicOf(std::int64_t epochMs) {
    timespec real{};
    ::clock_gettime(CLOCK_REALTIME, &real);
    const double offset =
        (static_cast<double>(real.tv_sec) + static_cast<double>(real.tv_nsec) / 1e9) -
        monotonicNow();
    return static_cast<double>(epochMs) / 1000.0 - offset;
}

// The remote tree, laid directly in the served folder.
struct RemoteTree {
    fs::path root;  // below WENDLEMARK_WEBDAV_DATA_DIR
    std::string prefix;
    int files = 0;
    std::vector<fs::path> paths;

    RemoteTree(const std::string& name, int count) : prefix(name), files(count) {
        const std::string data = env("WENDLEMARK_WEBDAV_DATA_DIR");
        if (data.empty() || env("WENDLEMARK_WEBDAV_URL").empty())
            throw std::runtime_error("no WebDAV test server: run it through bench/run");
        root = fs::path(data) / name;
        fs::remove_all(root);
        std::string body(320, 'x');
        paths.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            const fs::path dir = root / ("folder-" + std::to_string(i / kFilesPerFolder));
            if (i % kFilesPerFolder == 0)
                fs::create_directories(dir);
            const fs::path file = dir / ("file-" + std::to_string(i) + ".txt");
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0)
                throw std::runtime_error("cannot write " + file.string());
            const std::size_t size = 64 + static_cast<std::size_t>(i % 257);
            body[0] = static_cast<char>('a' + i % 26);
            const bool written = ::write(fd, body.data(), size) == static_cast<ssize_t>(size);
            ::close(fd);
            if (!written)
                throw std::runtime_error("cannot write " + file.string());
            paths.push_back(file);
        }
    }
    ~RemoteTree() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    RemoteTree(const RemoteTree&) = delete;
    RemoteTree& operator=(const RemoteTree&) = delete;

    // Every file gets a new modification time, so its ETag changes and the
    // next pull downloads it again.
    void touchAll(int generation) const {
        const timespec times[2] = {{0, UTIME_OMIT},
                                   {static_cast<std::time_t>(1700000000 + generation * 60), 0}};
        for (const fs::path& file : paths) {
            if (::utimensat(AT_FDCWD, file.c_str(), times, 0) != 0)
                throw std::runtime_error("cannot touch " + file.string());
        }
    }
};

// The keychain answers through this thread's event loop.
template <typename T>
void await(QFuture<T> future) {
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    future.waitForFinished();
}

// The application's support folder as the application would have left it:
// settings past onboarding, one WebDAV account, one manual pull pairing of
// `remotePrefix` into `folder`.
inline void seedProgram(const fs::path& support, const fs::path& folder,
                        const std::string& remotePrefix) {
    fs::remove_all(support);
    fs::create_directories(support);
    {
        AppDatabase db{sqlite::Database((support / "wendlemark.db").string())};
        AppSettings settings;
        settings.deviceName = "bench";
        settings.onboardingCompleted = true;
        settings.notificationsEnabled = false;
        db.saveSettings(settings);
        db.insertAccount({kAccountId,
                          "Bench WebDAV",
                          ProviderKind::webdav,
                          {{"baseUrl", env("WENDLEMARK_WEBDAV_URL")},
                           {"username", env("WENDLEMARK_WEBDAV_USER")}}});
        Pairing pairing;
        pairing.id = kPairingId;
        pairing.name = kPairingName;
        pairing.localPath = folder.string();
        pairing.accountId = kAccountId;
        pairing.remotePrefix = remotePrefix;
        pairing.direction = "pull";
        pairing.scheduleKind = ScheduleKind::manual;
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

// The `number`th report of the pairing in the program's activity table.
inline SyncReport storedReport(const fs::path& database, std::size_t number) {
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

inline int run(const std::string& command) {
    return std::system(command.c_str());
}

inline std::string output(const std::string& command) {
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            text += buffer;
        ::pclose(pipe);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// One line of the program's log: its time and text.
struct LogLine {
    double time = 0;
    std::string text;
};

// The real program in this process's environment (the keyring's bus and
// home, the X server), its log read as it grows.
class Program {
public:
    Program(const QString& executable, fs::path log) : log_(std::move(log)) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                           QStringLiteral("wendlemark.controller.debug=true\n"
                                          "wendlemark.frames.debug=true\n"
                                          "wendlemark.status.debug=true"));
        environment.insert(QStringLiteral("QT_MESSAGE_PATTERN"),
                           QStringLiteral("%{time boot} %{category}: %{message}"));
        process_.setProcessEnvironment(environment);
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QString::fromStdString(log_.string()));
        // A profiler to run the program under, for finding where its time
        // or memory goes ("heaptrack -o FILE"), which starts the program as
        // its child.
        const QString wrapper = qEnvironmentVariable("WENDLEMARK_BENCH_PROGRAM_WRAPPER");
        if (wrapper.isEmpty()) {
            process_.start(executable, {});
        } else {
            QStringList words = wrapper.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const QString first = words.takeFirst();
            process_.start(first, words << executable);
        }
        if (!process_.waitForStarted(10000))
            throw std::runtime_error("cannot start " + executable.toStdString());
        pid_ = process_.processId();
        if (!wrapper.isEmpty()) {
            pid_ = 0;
            for (int i = 0; i < 500 && pid_ == 0; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                pid_ = std::atoll(
                    output("pgrep -n -x wendlemark -P " + std::to_string(process_.processId()))
                        .c_str());
            }
            if (pid_ == 0)
                throw std::runtime_error("the program under the wrapper is not found");
        }
    }
    ~Program() { stop(); }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    qint64 pid() const { return pid_; }

    // The lines read so far; new ones are read first.
    const std::vector<LogLine>& lines() {
        std::ifstream in(log_, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(readBytes_));
        std::string chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        pending_ += chunk;
        readBytes_ += chunk.size();
        std::size_t start = 0;
        for (std::size_t end; (end = pending_.find('\n', start)) != std::string::npos;
             start = end + 1) {
            const std::string line = pending_.substr(start, end - start);
            char* rest = nullptr;
            const double time = std::strtod(line.c_str(), &rest);
            if (rest == line.c_str())
                continue;  // a line that did not come through the pattern
            lines_.push_back({time, std::string(rest + (*rest == ' ' ? 1 : 0))});
        }
        pending_.erase(0, start);
        return lines_;
    }

    std::vector<double> timesOf(const std::string& text) {
        std::vector<double> times;
        for (const LogLine& line : lines()) {
            if (line.text.find(text) != std::string::npos)
                times.push_back(line.time);
        }
        return times;
    }

    void expectLog(const std::string& text, std::size_t count, std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (timesOf(text).size() < count) {
            if (process_.state() == QProcess::NotRunning)
                throw std::runtime_error("the program ended:\n" + readText(log_));
            if (std::chrono::steady_clock::now() > until)
                throw std::runtime_error("the program did not log \"" + text + "\" in time");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // The program's top-level window (xdotool's id), once it is shown.
    const std::string& window() {
        if (window_.empty()) {
            window_ = output("xdotool search --sync --onlyvisible --pid " + std::to_string(pid()) +
                             " 2>/dev/null | tail -n 1");
            if (window_.empty())
                throw std::runtime_error("the program's window is not found");
        }
        return window_;
    }

    // A click at `x`, `y` of the window.
    void click(int x, int y) {
        run("xdotool mousemove --window " + window() + " " + std::to_string(x) + " " +
            std::to_string(y) + " click 1");
    }
    void moveMouse(int x, int y) {
        run("xdotool mousemove --window " + window() + " " + std::to_string(x) + " " +
            std::to_string(y));
    }

    std::int64_t residentBytes() const {
        std::istringstream status(readText(procFile("status")));
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("VmRSS:", 0) == 0)
                return std::stoll(line.substr(6)) * 1024;
        }
        throw std::runtime_error("no VmRSS in the program's status");
    }

    double mainThreadCpuSeconds() const {
        const std::string stat = readText(procFile("task/" + std::to_string(pid_) + "/stat"));
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string field;
        std::int64_t ticks = 0;
        for (int index = 3; index <= 15 && fields >> field; ++index) {
            if (index == 14 || index == 15)
                ticks += std::stoll(field);
        }
        return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }

    void stop() {
        if (process_.state() == QProcess::NotRunning)
            return;
        // Under a profiler, killed: what is allocated at the end is then
        // what the program held, not what its shutdown left.
        if (pid_ != process_.processId())
            ::kill(static_cast<pid_t>(pid_), SIGKILL);
        else
            process_.terminate();
        if (!process_.waitForFinished(pid_ != process_.processId() ? 300000 : 15000)) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }

    const fs::path& log() const { return log_; }

private:
    std::string procFile(const std::string& name) const {
        return "/proc/" + std::to_string(pid_) + "/" + name;
    }

    QProcess process_;
    qint64 pid_ = 0;
    fs::path log_;
    std::size_t readBytes_ = 0;
    std::string pending_;
    std::vector<LogLine> lines_;
    std::string window_;
};

// A tree of `files` downloaded into `folder`: how many of them are there.
inline int filesIn(const fs::path& folder) {
    int count = 0;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file(error) && it->path().extension() == ".txt")
            ++count;
    }
    return count;
}

}  // namespace wendlemark::bench::pull
