// The local scan over a generated tree of many small files, beside
// `find -printf '%s %T@ %P\n'` (one listing and one stat per entry, like ours)
// on the same tree, both with a warm cache.
//
// WENDLEMARK_BENCH_SCAN_FILES shrinks the tree (default 100000 files).

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_support.h"
#include "filter/filter_evaluator.h"
#include "local/local_scan.h"

namespace fs = std::filesystem;
using namespace wendlemark;

int main() {
    const long files = bench::envInt("WENDLEMARK_BENCH_SCAN_FILES", 100000);
    const fs::path root = fs::path(bench::scratchDir()) / ("scan-tree-" + std::to_string(files));
    std::printf("generating %ld files under %s\n", files, root.c_str());
    bench::makeFileTree(root.string(), files);

    const FilterEvaluator evaluator;
    std::size_t seen = 0;
    auto ours = [&] {
        return bench::timeIt(
            [&] { seen = scanLocalFiltered(root.string(), evaluator).includedFiles.size(); });
    };
    const std::string command = "find '" + root.string() + "' -printf '%s %T@ %P\\n' > /dev/null";
    auto baseline = [&] { return bench::timeCommand(command); };
    ours();  // warm the cache for both
    baseline();
    const double o = bench::bestOf(5, ours);
    const double b = bench::bestOf(5, baseline);
    std::printf("scanned %zu files\n", seen);
    bench::report("local_scan." + std::to_string(files) + "_files_vs_find", o, b, 1.5);
    return 0;
}
