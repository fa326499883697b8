// Planning cost of the two differs on a large pairing with mixed changes,
// against the cheapest tool that can merely tell which paths are on one side
// only: `LC_ALL=C sort` of both path lists and `comm -3`.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "diff/one_way_differ.h"
#include "diff/two_way_differ.h"

using namespace wendlemark;

namespace {

// The largest accepted ratio of planning time to sort and comm time, shared by both reports.
constexpr double kGoal = 4.0;
// Stands both in the index rows and as the answer of main's hash callback, so a local file that
// gets hashed always matches its row. Giving the two different values would turn touched files
// into edited ones.
const std::string kMd5 = "0123456789abcdef0123456789abcdef";

// Unset or empty means 100,000. Text that does not start with a number makes stoull throw.
std::size_t entryCount() {
    const char* v = std::getenv("WENDLEMARK_BENCH_PLAN_ENTRIES");
    if (v && *v)
        return static_cast<std::size_t>(std::stoull(v));
    return 100000;
}

// Paths shaped like a real tree: a few levels of folders, names of varied
// length, a sprinkling of non-ASCII.
std::vector<std::string> makePaths(std::size_t n) {
    // A fixed seed, so the same n gives the same paths on every run and figures can be compared.
    std::mt19937_64 rng(42);
    // The lengths of this array and the next are repeated as the 7 and the 9 in the remainders
    // below; a name added here needs those changed too.
    const char* exts[] = {".txt", ".jpg", ".pdf", ".tar.gz", "", ".md", ".docx"};
    const char* words[] = {"photos", "work",    "2023",  "Projekt-\xc3\xa4nderung", "src",
                           "notes",  "archive", "music", "\xe6\x96\x87\xe6\x9b\xb8"};
    std::vector<std::string> paths;
    paths.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::string p;
        // One to four folder levels, giving paths such as "photos3/src17/file-5.jpg".
        const int depth = 1 + static_cast<int>(rng() % 4);
        for (int d = 0; d < depth; ++d) {
            p += words[rng() % 9];
            p += std::to_string(rng() % 20);
            p += '/';
        }
        // The running number makes each path unique, so no emplace in the fixtures is dropped as a
        // duplicate and their shares hold exactly when n is a multiple of 100.
        p += "file-" + std::to_string(i) + exts[rng() % 7];
        paths.push_back(std::move(p));
    }
    return paths;
}

// What a differ compares: both sides and the rows recorded for them, each map keyed by path.
struct Fixture {
    LocalMap local;
    RemoteMap remote;
    IndexMap index;
};

// One-way (push): 5 % local only, 5 % remote only, 5 % sizes differ, 5 %
// remote token moved, 5 % equal sizes without a row, the rest as recorded.
Fixture oneWayFixture(const std::vector<std::string>& paths) {
    Fixture f;
    f.local.reserve(paths.size());
    f.remote.reserve(paths.size());
    f.index.reserve(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string& p = paths[i];
        const auto size = static_cast<std::int64_t>(1000 + i % 5000);
        const std::int64_t mtime = 1'600'000'000'000'000 + static_cast<std::int64_t>(i);
        // Kinds 0–4 are local only, 5–9 remote only, 10–14 differ in size, 15–19 have a moved
        // token, 20–24 have equal sizes but no row, and 25–99 match their row. With 100,000 paths
        // each group of five kinds holds 5,000.
        const int kind = static_cast<int>(i % 100);
        // The extra byte matters for kinds 10–14, where both sides exist: path 12 is 1012 bytes
        // locally and 1013 remotely.
        if (kind >= 5)
            f.remote.emplace(p, RemoteEntry{p, kind < 15 ? size + 1 : size, {}, {}, "v1"});
        if (kind < 5 || kind >= 10)
            f.local.emplace(p, LocalEntry{p, size, mtime});
        // Kinds 15–19 record "v0" while the remote holds "v1", so only the token tells them from
        // the unchanged ones.
        if (kind >= 25 || (kind >= 15 && kind < 20)) {
            f.index.emplace(p, IndexEntry{p, size, mtime, kMd5, kind < 20 ? "v0" : "v1", 1});
        }
    }
    return f;
}

// Two-way: mostly unchanged, with every kind of change mixed in.
Fixture twoWayFixture(const std::vector<std::string>& paths) {
    Fixture f;
    f.local.reserve(paths.size());
    f.remote.reserve(paths.size());
    f.index.reserve(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string& p = paths[i];
        const auto size = static_cast<std::int64_t>(1000 + i % 5000);
        const std::int64_t mtime = 1'600'000'000'000'000 + static_cast<std::int64_t>(i);
        // Of every 100 paths, kinds 0–10 carry a change and the other 89 are left as recorded.
        const int kind = static_cast<int>(i % 100);
        // Both entries start out in agreement with the index row; the switch then alters one or
        // both, or clears a flag to leave an entry out.
        LocalEntry l{p, size, mtime};
        RemoteEntry r{p, size, {}, {}, "v1"};
        bool hasLocal = true, hasRemote = true, hasIndex = true;
        switch (kind) {
            case 0:
            case 1:
                l.size += 7;
                break;  // edited locally
            case 2:
                l.modifiedMicros += 5;
                break;  // touched: hashed, same content
            case 3:
            case 4:
                r.versionToken = "v2";
                break;  // edited remotely
            case 5:
                hasLocal = false;
                break;  // deleted locally
            case 6:
                hasRemote = false;
                break;  // deleted remotely
            case 7:
                hasIndex = false;
                hasRemote = false;
                break;  // new local file
            case 8:
                hasIndex = false;
                hasLocal = false;
                break;  // new remote file
            case 9:
                l.size += 1;
                r.versionToken = "v3";
                break;  // edited on both: conflict
            case 10:
                hasLocal = false;
                hasRemote = false;
                break;  // gone on both
            default:
                break;
        }
        // Per 100 paths this stores 97 local entries (not kinds 5, 8, 10), 97 remote ones (not 6,
        // 7, 10) and 98 rows (not 7, 8).
        if (hasLocal)
            f.local.emplace(p, l);
        if (hasRemote)
            f.remote.emplace(p, r);
        // Built from the original size and mtime, not from l, so that the edits made in the switch
        // show up as differences from the row.
        if (hasIndex)
            f.index.emplace(p, IndexEntry{p, size, mtime, kMd5, "v1", 1});
    }
    return f;
}

// Takes either side's map and writes only its keys, one path per line, in the map's own order.
void writeLines(const std::string& file, const auto& map) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const auto& [path, entry] : map)
        out << path << '\n';
    if (!out)
        throw std::runtime_error("cannot write " + file);
}

// sort + comm -3 of the two path lists, as written (in hash order).
double baseline(const Fixture& f, const std::string& tag) {
    // The tag keeps the two fixtures' files apart. The paths are put between single quotes in the
    // command, so the scratch directory's name must not contain one.
    const std::string dir = bench::scratchDir();
    const std::string a = dir + "/plan-" + tag + "-local.txt";
    const std::string b = dir + "/plan-" + tag + "-remote.txt";
    writeLines(a, f.local);
    writeLines(b, f.remote);
    // comm needs both inputs in the order it compares by itself, hence the same LC_ALL=C for all
    // three commands. Sorting into separate files leaves the inputs unsorted, so each of the five
    // repeats does the full work.
    const std::string cmd =
        "LC_ALL=C sort -o '" + a + ".sorted' '" + a + "' && LC_ALL=C sort -o '" + b + ".sorted' '" +
        b + "' && LC_ALL=C comm -3 '" + a + ".sorted' '" + b + ".sorted' > /dev/null";
    // The lists were written beforehand, so the time covers the commands alone.
    const double t = bench::bestOf(5, [&] { return bench::timeCommand(cmd); });
    for (const std::string& file : {a, b, a + ".sorted", b + ".sorted"})
        std::remove(file.c_str());
    return t;
}

}  // namespace

int main() {
    const std::size_t n = entryCount();
    const std::vector<std::string> paths = makePaths(n);
    const PathSet noExclusions;
    // Answers without touching the disk, where these paths do not exist, so the figures show
    // planning and not file reading.
    const HashLocal hash = [](const std::string&) { return kMd5; };
    // 100000 becomes "100k", while 1500 is not a whole number of thousands and stays "1500".
    const std::string label = n % 1000 == 0 ? std::to_string(n / 1000) + "k" : std::to_string(n);

    {
        // Built outside the timed part. The enclosing block frees this fixture before the two-way
        // one is made.
        const Fixture f = oneWayFixture(paths);
        std::size_t ops = 0;
        const double ours = bench::bestOf(5, [&] {
            return bench::timeIt([&] {
                // The result lives inside the timed lambda, so freeing the plan counts as well as
                // making it. The inputs are const and the clock value is fixed, so the repeats
                // plan the same work.
                const DiffResult r = OneWayDiffer::compute({.capabilities = {},
                                                            .direction = SyncDirection::push,
                                                            .hashLocal = hash,
                                                            .index = f.index,
                                                            .local = f.local,
                                                            .nowMs = 1,
                                                            .remote = f.remote});
                // Carried out of the lambda for the printed line, which shows how much the plan
                // held.
                ops = r.plan.ops().size();
            });
        });
        const double base = baseline(f, "oneway");
        std::printf("one-way plan of %zu paths (%zu ops): %.1f ms; sort + comm -3: %.1f ms\n", n,
                    ops, ours * 1e3, base * 1e3);
        bench::report("plan.oneWay." + label, ours, base, kGoal);
    }
    {
        const Fixture f = twoWayFixture(paths);
        std::size_t ops = 0;
        const double ours = bench::bestOf(5, [&] {
            return bench::timeIt([&] {
                // Date stamp and device name are fixed like the clock value, so the plan does not
                // depend on the day or the machine.
                const TwoWayDiffResult r = TwoWayDiffer::compute({.capabilities = {},
                                                                  .dateStamp = "2024-03-07",
                                                                  .deviceName = "bench",
                                                                  .hashLocal = hash,
                                                                  .index = f.index,
                                                                  .local = f.local,
                                                                  .nowMs = 1,
                                                                  .remote = f.remote,
                                                                  .excludedPaths = noExclusions});
                ops = r.plan.ops().size();
            });
        });
        // Runs on the same fixture as the plan above, so both sides of the ratio see the same
        // paths.
        const double base = baseline(f, "twoway");
        std::printf("two-way plan of %zu paths (%zu ops): %.1f ms; sort + comm -3: %.1f ms\n", n,
                    ops, ours * 1e3, base * 1e3);
        bench::report("plan.twoWay." + label, ours, base, kGoal);
    }
    return 0;
}
