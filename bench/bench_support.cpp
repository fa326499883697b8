/*
 * Measures C++ callables and shell commands, prints the result lines, and supplies what such runs
 * need: a generated file tree, quoting for command lines, and a description of the disk. The
 * best-of loops take callables that return their own seconds, so a callable can keep its setup out
 * of the figure it returns. A failed command ends in an exception, while the file system lookup
 * falls back to vaguer text. The functions share no state in memory; makeFileTree alone keeps
 * something for later runs, on disk. Memory and mount figures rely on Linux conventions.
 */
#include "bench_support.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace wendlemark::bench {

void report(const std::string& name, double ours, double baseline, double goal) {
    // A baseline of zero or less prints ratio 0 instead of dividing by it, so that 0 carries no
    // comparison.
    const double ratio = baseline > 0 ? ours / baseline : 0.0;
    std::printf("BENCH %s ours=%.6g baseline=%.6g ratio=%.3f goal=%.3g\n", name.c_str(), ours,
                baseline, ratio, goal);
    // Stdout is block-buffered when piped; flushing puts the line out before later work can fail.
    std::fflush(stdout);
}

double timeIt(const std::function<void()>& fn) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double timeCommand(const std::string& command) {
    int rc = 0;
    const double t = timeIt([&] { rc = std::system(command.c_str()); });
    // Non-zero also covers a shell that could not be started (-1) and one ended by a signal.
    if (rc != 0)
        throw std::runtime_error("baseline command failed: " + command);
    return t;
}

// Forks by hand instead of calling std::system because wait4 returns the usage of this one child;
// RUSAGE_CHILDREN would give the largest of all children waited for so far.
Measured measureCommand(const std::string& command) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("cannot fork");
    // If the exec fails, the child leaves with 127, which the parent's status check turns into an
    // exception. _exit keeps it from flushing its copy of the parent's stdio buffers.
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("command failed: " + command);
    Measured m;
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Linux counts ru_maxrss in KiB, hence the factor 1024.
    m.peakRssBytes = static_cast<std::int64_t>(usage.ru_maxrss) * 1024;
    return m;
}

double bestOf(int repeats, const std::function<double()>& timing) {
    // The first pass runs unconditionally, so a repeat count of 0 or less still yields a real
    // timing.
    double best = timing();
    for (int i = 1; i < repeats; ++i) {
        const double t = timing();
        if (t < best)
            best = t;
    }
    return best;
}

BestPair bestOfEach(int repeats, const std::function<double()>& ours,
                    const std::function<double()>& baseline) {
    const std::vector<double> best = bestOfEach(repeats, {ours, baseline});
    return BestPair{best[0], best[1]};
}

std::vector<double> bestOfEach(int repeats, const std::vector<std::function<double()>>& timings) {
    // Starting from infinity lets the first pass replace every entry; the loop below makes at
    // least one pass.
    std::vector<double> best(timings.size(), std::numeric_limits<double>::infinity());
    for (int i = 0; i < std::max(repeats, 1); ++i) {
        for (std::size_t t = 0; t < timings.size(); ++t)
            best[t] = std::min(best[t], timings[t]());
    }
    return best;
}

std::int64_t peakRssBytes() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::int64_t>(usage.ru_maxrss) * 1024;
}

std::string scratchDir() {
    const char* dir = std::getenv("WENDLEMARK_BENCH_DIR");
    // A variable set to the empty string counts as unset.
    return dir && *dir ? dir : "/tmp";
}

int envInt(const char* name, int fallback) {
    const char* value = std::getenv(name);
    // atoi turns text that does not start with a number into 0, not into the fallback.
    return value && *value ? std::atoi(value) : fallback;
}

void makeFileTree(const std::string& rootPath, long files) {
    namespace fs = std::filesystem;
    const fs::path root(rootPath);
    const fs::path marker = rootPath + ".complete";
    {
        std::ifstream in(marker);
        long have = -1;
        if (in >> have && have == files)
            return;
    }
    fs::remove_all(root);
    fs::create_directories(root);
    const std::string content(64, 'x');
    for (long i = 0; i < files; ++i) {
        // File 1234 falls in folder 12, so it becomes d1/s2/file-1234.dat and holds 1234 % 64 = 18
        // bytes.
        const long folder = i / 100;
        const fs::path dir =
            root / ("d" + std::to_string(folder / 10)) / ("s" + std::to_string(folder % 10));
        // The first file of each hundred creates the folder for the rest, so the numbers must run
        // upwards.
        if (i % 100 == 0)
            fs::create_directories(dir);
        const std::string path = (dir / ("file-" + std::to_string(i) + ".dat")).string();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            throw std::runtime_error("cannot create " + path);
        // At most 63, within the 64 bytes of content; every 64th file is empty, and its write of 0
        // bytes passes the check.
        const auto n = static_cast<std::size_t>(i % 64);
        if (::write(fd, content.data(), n) != static_cast<ssize_t>(n)) {
            ::close(fd);
            throw std::runtime_error("cannot write " + path);
        }
        ::close(fd);
    }
    std::ofstream(marker) << files;
}

std::string shellQuote(const std::string& s) {
    std::string out = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
    // quote and reopens it: it's becomes 'it'\''s'.
    for (const char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string cfgQuoted(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

namespace {

// A mount point as /proc/self/mountinfo writes it, its octal escapes
// (\040 for a space) undone.
std::string unescapeMountField(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Needs three characters after the backslash; a shorter or non-octal sequence is copied as
        // it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos) {
                out += static_cast<char>(std::stoi(digits, nullptr, 8));
                // With the loop's own step this passes all four characters: \040 is read as octal
                // 32, one space.
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

bool isWithin(const std::string& path, const std::string& mountPoint) {
    // The root needs its own case: the check below expects a slash after the mount point, but in
    // /home the character after "/" is h.
    if (mountPoint == "/")
        return true;
    // The next character must end the path or be a slash, otherwise /homework would count as lying
    // within /home.
    return path.compare(0, mountPoint.size(), mountPoint) == 0 &&
           (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

}  // namespace

std::string fileSystemOf(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Resolves symbolic links, so the path is matched where it really lives; its last parts need
    // not exist yet. On an error the result is empty and matches only the root mount.
    const std::string where = fs::weakly_canonical(path, ec).string();
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line, bestPoint, type, device;
    while (std::getline(mounts, line)) {
        // id parent major:minor root mount-point options [optional...] - type source super
        std::istringstream fields(line);
        std::string id, parent, majorMinor, root, point, word;
        fields >> id >> parent >> majorMinor >> root >> point;
        point = unescapeMountField(point);
        // The number of optional fields varies, so the type is found by reading up to the lone
        // dash.
        while (fields >> word && word != "-") {
        }
        std::string fsType;
        fields >> fsType;
        // The deepest mount holding the path is the one it is on (a later line
        // of the same point mounts over an earlier one).
        if (!fsType.empty() && isWithin(where, point) && point.size() >= bestPoint.size()) {
            bestPoint = point;
            type = fsType;
            device = majorMinor;
        }
    }
    if (type.empty())
        return "unknown";
    // The block device's kernel name, which jbd2 names its journals after.
    const fs::path block = fs::read_symlink("/sys/dev/block/" + device, ec);
    // The link's last component is the device name, such as loop0. File systems without a block
    // device, such as tmpfs, have no link, and the name is left out.
    const std::string name = ec ? std::string() : block.filename().string();
    std::string out = type + (name.empty() ? std::string() : " on " + name);
    if (type == "ext4" || type == "ext3") {
        bool journal = false;
        for (const auto& entry : fs::directory_iterator("/proc/fs/jbd2", ec)) {
            // The dash keeps sda1 from matching a journal of sda10. If the folder cannot be
            // opened, the loop runs zero times and the journal counts as absent.
            if (entry.path().filename().string().rfind(name + "-", 0) == 0)
                journal = !name.empty();
        }
        out += journal ? ", journalled" : ", without a journal";
    }
    return out;
}

}  // namespace wendlemark::bench
