// A flood of changes in a watched folder: a child process (this program with
// --create) makes many small files while the main thread's event loop reads
// the watch and restarts the coordinator's debounce. Reported: the main
// thread's CPU time from the child's start until the events are handled,
// beside the child's own CPU time for creating the files; and a failure unless
// exactly one request follows.
//
// WENDLEMARK_BENCH_WATCH_FILES shrinks the flood (default 100000 files).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "folder_watcher_linux.h"
#include "services/sync/sync_coordinator.h"

namespace fs = std::filesystem;
using namespace wendlemark;

extern char** environ;

namespace {

double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double seconds(const timeval& tv) {
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}

// The child: N files of a few bytes each, every one created, written and closed.
int createFiles(const std::string& dir, long count) {
    for (long i = 0; i < count; ++i) {
        const std::string path = dir + "/file-" + std::to_string(i) + ".dat";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, "data", 4) != 4) {
            std::perror(path.c_str());
            return 1;
        }
        ::close(fd);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--create")
        return createFiles(argv[2], std::strtol(argv[3], nullptr, 10));

    QCoreApplication app(argc, argv);
    const long files = bench::envInt("WENDLEMARK_BENCH_WATCH_FILES", 100000);
    const fs::path dir = fs::path(bench::scratchDir()) / "folder-watch-bench";
    fs::remove_all(dir);
    fs::create_directories(dir);

    int requests = 0;
    std::vector<std::string> errors;
    SyncCoordinatorCallbacks callbacks;
    callbacks.runSync = [&](const std::string&) {
        ++requests;
        return QtFuture::makeReadyFuture(true);
    };
    callbacks.runSyncApproved = [&](const std::string&, std::int64_t) {
        return QtFuture::makeReadyFuture(true);
    };
    callbacks.onError = [&](const std::string&, const std::string& message) {
        errors.push_back(message);
    };
    auto coordinator = std::make_unique<SyncCoordinator>(
        callbacks, nullptr,
        SyncCoordinatorEnvironment{{}, {}, std::make_shared<FolderWatcherLinux>()});
    Pairing pairing;
    pairing.id = "bench";
    pairing.localPath = dir.string();
    pairing.scheduleKind = ScheduleKind::onChange;
    coordinator->apply({pairing});
    // Arming the watch asks for one run of its own (what changed while
    // nobody watched); the figure is about the events that follow.
    for (int i = 0; i < 100 && requests == 0; ++i)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (requests != 1 || !errors.empty()) {
        std::fprintf(stderr, "folder_watch: arming the watch asked for %d run(s)\n", requests);
        return 1;
    }
    requests = 0;

    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string count = std::to_string(files);
    std::vector<char*> childArgv = {const_cast<char*>(self.c_str()), const_cast<char*>("--create"),
                                    const_cast<char*>(dir.c_str()),
                                    const_cast<char*>(count.c_str()), nullptr};

    const double cpuStart = threadCpuSeconds();
    const auto spawnedAt = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, self.c_str(), nullptr, nullptr, childArgv.data(), environ) != 0) {
        std::perror("posix_spawn");
        return 1;
    }
    rusage childUsage{};
    int childStatus = 0;
    std::atomic<double> childWall{0};
    std::atomic<bool> childDone{false};
    std::thread reaper([&] {
        wait4(child, &childStatus, 0, &childUsage);
        childWall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - spawnedAt).count();
        childDone = true;
    });

    // The events are handled once the child has ended and the request that
    // follows them has come; CPU time spent idling through the debounce is nil.
    double cpuHandled = 0;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (childDone && requests > 0 && cpuHandled == 0) {
            cpuHandled = threadCpuSeconds() - cpuStart;
            // Wait a little longer: a second request would be a fault.
            QTimer::singleShot(1500, &app, &QCoreApplication::quit);
        }
    });
    poll.start();
    QTimer::singleShot(120000, &app, [&] {
        std::fprintf(stderr, "folder_watch: no request within 120 s\n");
        app.exit(1);
    });
    const int rc = app.exec();
    reaper.join();
    coordinator.reset();
    fs::remove_all(dir);

    if (rc != 0 || !WIFEXITED(childStatus) || WEXITSTATUS(childStatus) != 0)
        return 1;
    const double childCpu = seconds(childUsage.ru_utime) + seconds(childUsage.ru_stime);
    std::printf(
        "folder_watch: %ld files, child %.3f s CPU (%.3f s wall), main thread %.3f s CPU, "
        "%d request(s), %zu error(s)\n",
        files, childCpu, childWall.load(), cpuHandled, requests, errors.size());
    bench::report("folder_watch.events_cpu", cpuHandled, childCpu, 0.25);
    if (requests != 1 || !errors.empty()) {
        std::fprintf(stderr, "folder_watch: expected exactly one request and no error\n");
        return 1;
    }
    return 0;
}
