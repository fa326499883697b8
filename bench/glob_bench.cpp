// The filter decision and the glob matcher beside glibc's fnmatch.
//
// Over generated relative paths (100k by default; WENDLEMARK_BENCH_GLOB_PATHS
// shrinks them for a quick check) with the preset rules: hidden, temporary and
// system files excluded, ".git" and "$RECYCLE.BIN" folders excluded. The
// baseline is the same decision with fnmatch(FNM_PATHNAME) as the matcher;
// every figure is time per path (or per match) in seconds.
#include <benchmark/benchmark.h>
#include <fnmatch.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench_support.h"
#include "filter/filter_evaluator.h"
#include "filter/glob.h"

namespace {

using namespace wendlemark;

// The one goal is handed to bench::report with every pair, from the whole filter decision down to
// the pathological name.
constexpr double kGoal = 3.0;

// paths[i] and segments[i] describe the same file: the path is its segments joined with '/'. The
// last segment is the file name, so no entry of segments is empty, and fnmatchDecide and the match
// benchmarks rely on that when they call back().
struct Fixture {
    std::vector<std::string> paths;
    // Per path, its segments as separate strings, so that fnmatch gets
    // terminated strings without copying during the measurement.
    std::vector<std::vector<std::string>> segments;
};

// An unset or empty variable gives the default. strtoull reads the leading digits only, so "5000x"
// counts as 5000.
std::size_t pathCount() {
    const char* v = std::getenv("WENDLEMARK_BENCH_GLOB_PATHS");
    if (v && *v)
        return static_cast<std::size_t>(std::strtoull(v, nullptr, 10));
    return 100000;
}

// The fixed seed makes repeated runs of the same build with the same n measure the same paths, so
// their figures can be compared.
Fixture makeFixture(std::size_t n) {
    static const char* folders[] = {"src",          "docs",  "Photos",       "2023",
                                    "node_modules", "build", "Projects",     "lib",
                                    "assets",       "Music", ".git",         "$RECYCLE.BIN",
                                    ".config",      "tmp",   "Archive 2019", "client-notes"};
    static const char* extensions[] = {"txt", "jpg", "png", "pdf",  "docx", "cpp",
                                       "h",   "md",  "tmp", "temp", "log",  "json"};
    static const char* special[] = {".DS_Store", "Thumbs.db",   "desktop.ini", ".gitignore",
                                    ".env",      "~lock.docx#", "README"};
    std::mt19937 rng(42);
    // Uniform in 0..k-1. The distribution includes both bounds, hence k - 1, and k must be at
    // least 1 or the unsigned subtraction wraps.
    const auto pick = [&](std::size_t k) {
        return std::uniform_int_distribution<std::size_t>(0, k - 1)(rng);
    };
    Fixture f;
    f.paths.reserve(n);
    f.segments.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::vector<std::string> segs;
        // 0 to 4 folders. Depth 0 puts the file at the root: its path has no slash, and the folder
        // loops of both decisions do nothing.
        const std::size_t depth = pick(5);
        for (std::size_t d = 0; d < depth; ++d)
            segs.emplace_back(folders[pick(std::size(folders))]);
        std::string name;
        // About one name in ten comes from the special list; the others look like "IMG_00042.jpg".
        if (pick(10) == 0) {
            name = special[pick(std::size(special))];
        } else {
            // The longest name this can print is of the form "report_99999.docx", 17 characters,
            // well inside the buffer.
            char buf[64];
            std::snprintf(buf, sizeof buf, "%s_%05zu.%s", pick(2) ? "IMG" : "report", pick(100000),
                          extensions[pick(std::size(extensions))]);
            name = buf;
        }
        segs.push_back(name);
        std::string path;
        for (const auto& s : segs) {
            if (!path.empty())
                path += '/';
            path += s;
        }
        f.paths.push_back(std::move(path));
        f.segments.push_back(std::move(segs));
    }
    return f;
}

// Both presetRules and fnmatchDecide read these two lists, so a changed pattern reaches both
// sides. Order matters for the baseline's time: ".DS_Store" already stops at ".*", while
// "IMG_00001.jpg" is tried against every pattern.
const std::vector<std::string> kFilePatterns = {".*",        "*.tmp",     "*.temp",
                                                ".DS_Store", "Thumbs.db", "desktop.ini"};
// Matched against folder names only. ".config" is not listed and ".*" applies to files, so
// ".config/report_00007.pdf" is kept while anything below ".git" is not.
const std::vector<std::string> kFolderPatterns = {".git", "$RECYCLE.BIN"};

std::vector<FilterRule> presetRules() {
    std::vector<FilterRule> rules;
    for (const auto& p : kFilePatterns)
        rules.emplace_back(FilterAction::exclude, p, FilterTarget::files);
    for (const auto& p : kFolderPatterns) {
        rules.emplace_back(FilterAction::exclude, p, FilterTarget::folders);
    }
    return rules;
}

// What a run decides for one listed file: no excluded ancestor, and included.
bool oursDecide(const FilterEvaluator& e, std::string_view path) {
    // Asks about each ancestor from the top down, as a path from the root: "src/.git/README" gives
    // "src", then "src/.git". The file itself is never passed as a directory, and the first
    // excluded ancestor ends the search.
    for (std::size_t slash = path.find('/'); slash != std::string_view::npos;
         slash = path.find('/', slash + 1)) {
        if (e.explicitlyExcludesDirectory(path.substr(0, slash)))
            return false;
    }
    // The last two arguments are the same for every file, so only the path varies between calls.
    return e.includes(path, 1700000000000, 1234);
}

// The same decision for these rules, with fnmatch as the matcher.
bool fnmatchDecide(const std::vector<std::string>& segs) {
    // Stops before the last segment, which is the file name. Writing d + 1 on the left avoids an
    // unsigned subtraction.
    for (std::size_t d = 0; d + 1 < segs.size(); ++d) {
        for (const auto& p : kFolderPatterns) {
            if (fnmatch(p.c_str(), segs[d].c_str(), FNM_PATHNAME) == 0)
                return false;
        }
    }
    for (const auto& p : kFilePatterns) {
        // fnmatch returns 0 for a match; any other value, an error included, counts as no match.
        if (fnmatch(p.c_str(), segs.back().c_str(), FNM_PATHNAME) == 0)
            return false;
    }
    return true;
}

// Seconds per item of every finished benchmark, by name (the best repetition).
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    // No colour codes when piped: scripts/bench looks for lines that begin with "BENCH".
    CollectingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    // Records the times first, then passes the runs on so that the usual console table still
    // appears.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Aggregate rows such as mean or standard deviation are skipped, since a deviation
            // taken as a time would win as the "best" run.
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            // The adjusted time is per iteration in the run's own unit; dividing by the multiplier
            // gives seconds: 2,500,000 ns / 1e9 = 0.0025 s.
            const double seconds =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const auto items = itemsPerIteration.find(run.benchmark_name());
            const double perItem = items == itemsPerIteration.end() ? 1.0 : items->second;
            // With repetitions, the best run is the least disturbed one.
            const auto [it, fresh] =
                secondsPerItem.emplace(run.benchmark_name(), seconds / perItem);
            // emplace keeps an existing entry, so later repetitions only lower it: 5, 4, 6 leaves
            // 4.
            if (!fresh && seconds / perItem < it->second)
                it->second = seconds / perItem;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Filled by addPair before the benchmarks run, under the same names that ReportRuns looks up.
    std::map<std::string, double> itemsPerIteration;
    std::map<std::string, double> secondsPerItem;
};

}  // namespace

int main(int argc, char** argv) {
    const Fixture fixture = makeFixture(pathCount());
    const FilterEvaluator evaluator(presetRules());
    // One iteration walks the whole fixture, so its time is divided by n: 20 ms over 100,000 paths
    // is 200 ns per path.
    const double n = static_cast<double>(fixture.paths.size());

    // Both sides must decide alike, or the comparison means nothing.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < fixture.paths.size(); ++i) {
        const bool ours = oursDecide(evaluator, fixture.paths[i]);
        if (ours != fnmatchDecide(fixture.segments[i])) {
            std::fprintf(stderr, "decisions differ for %s\n", fixture.paths[i].c_str());
            return 1;
        }
        kept += ours;
    }
    std::printf("paths=%zu kept=%zu\n", fixture.paths.size(), kept);

    CollectingReporter reporter;
    // name in BENCH lines -> (ours, baseline) benchmark names
    std::vector<std::pair<std::string, std::pair<std::string, std::string>>> pairs;
    // Registers only; nothing runs until RunSpecifiedBenchmarks. Whatever the callables capture by
    // reference must therefore live until then, as main's own locals do.
    const auto addPair = [&](const std::string& label, double items, auto ours, auto baseline) {
        const std::string o = "ours/" + label;
        const std::string b = "fnmatch/" + label;
        benchmark::RegisterBenchmark(o.c_str(), ours);
        benchmark::RegisterBenchmark(b.c_str(), baseline);
        reporter.itemsPerIteration[o] = items;
        reporter.itemsPerIteration[b] = items;
        pairs.push_back({label, {o, b}});
    };

    addPair(
        "filter_decision", n,
        [&](benchmark::State& state) {
            for (auto _ : state) {
                std::size_t count = 0;
                for (const auto& p : fixture.paths)
                    count += oursDecide(evaluator, p);
                // Nothing else reads the sum, so without this the compiler could drop the
                // decisions being timed.
                benchmark::DoNotOptimize(count);
            }
        },
        [&](benchmark::State& state) {
            for (auto _ : state) {
                std::size_t count = 0;
                for (const auto& s : fixture.segments)
                    count += fnmatchDecide(s);
                benchmark::DoNotOptimize(count);
            }
        });

    // Single patterns against every file name: the presets and a few other
    // shapes both matchers can express.
    const std::vector<std::pair<std::string, std::string>> patterns = {
        {"hidden", ".*"},
        {"tmp", "*.tmp"},
        {"temp", "*.temp"},
        {"ds_store", ".DS_Store"},
        {"thumbs", "Thumbs.db"},
        {"desktop_ini", "desktop.ini"},
        {"thumbs_class", "[Tt]humbs.db"},
        {"c_source", "*.[ch]"},
        {"img_jpg", "IMG_*.jp?"},
        {"two_stars", "*_0*1*.txt"},
        {"negated", "[!.]*.pdf"},
    };
    for (const auto& [label, pattern] : patterns) {
        const std::string fnPattern = pattern;
        // Built once here, so constructing the pattern is not timed. The shared pointer and the
        // copied fnPattern keep both patterns alive after this loop body ends.
        auto glob = std::make_shared<Glob>(pattern);
        addPair(
            "match_" + label, n,
            [&fixture, glob](benchmark::State& state) {
                for (auto _ : state) {
                    std::size_t count = 0;
                    for (const auto& s : fixture.segments)
                        count += glob->matches(s.back());
                    benchmark::DoNotOptimize(count);
                }
            },
            [&fixture, fnPattern](benchmark::State& state) {
                for (auto _ : state) {
                    std::size_t count = 0;
                    for (const auto& s : fixture.segments) {
                        // The comparison turns fnmatch's 0 into a count of 1 per match.
                        count += fnmatch(fnPattern.c_str(), s.back().c_str(), FNM_PATHNAME) == 0;
                    }
                    benchmark::DoNotOptimize(count);
                }
            });
    }

    // Many stars against a 4 KiB name that almost matches.
    const std::string pathological = "*a*a*a*a*a*a*a*a*b";
    // The name holds no 'b', so the match must fail, but only after the stars have found many ways
    // to share out the 'a's.
    const std::string longName(4096, 'a');
    auto patho = std::make_shared<Glob>(pathological);
    addPair(
        "pathological", 1,
        [&longName, patho](benchmark::State& state) {
            for (auto _ : state)
                benchmark::DoNotOptimize(patho->matches(longName));
        },
        [&longName, &pathological](benchmark::State& state) {
            for (auto _ : state) {
                benchmark::DoNotOptimize(
                    fnmatch(pathological.c_str(), longName.c_str(), FNM_PATHNAME));
            }
        });

    // Takes the library's own flags out of argv, so it has to come before the run that obeys them.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    for (const auto& [label, names] : pairs) {
        const auto o = reporter.secondsPerItem.find(names.first);
        const auto b = reporter.secondsPerItem.find(names.second);
        // A benchmark filter may have left out one side; a pair without both times gets no report.
        if (o == reporter.secondsPerItem.end() || b == reporter.secondsPerItem.end())
            continue;
        bench::report("glob." + label, o->second, b->second, kGoal);
    }
    return 0;
}
