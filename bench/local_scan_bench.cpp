// The local scan over a generated tree of many small files, beside
// `find -printf '%s %T@ %P\n'` (one listing and one stat per entry, like ours)
// on the same tree, both with a warm cache.
//
// WENDLEMARK_BENCH_SCAN_FILES shrinks the tree (default 100000 files).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_support.h"
#include "filter/filter_evaluator.h"
#include "local/local_scan.h"

namespace fs = std::filesystem;
using namespace wendlemark;

namespace {

long envCount(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

// 100 files per folder, 10 folders per parent: a shape like a photo or source tree.
void makeTree(const fs::path& root, long files) {
    const fs::path marker = root.string() + ".complete";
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
        const long folder = i / 100;
        const fs::path dir =
            root / ("d" + std::to_string(folder / 10)) / ("s" + std::to_string(folder % 10));
        if (i % 100 == 0)
            fs::create_directories(dir);
        const std::string path = (dir / ("file-" + std::to_string(i) + ".dat")).string();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            throw std::runtime_error("cannot create " + path);
        const auto n = static_cast<std::size_t>(i % 64);
        if (::write(fd, content.data(), n) != static_cast<ssize_t>(n))
            throw std::runtime_error("write");
        ::close(fd);
    }
    std::ofstream(marker) << files;
}

}  // namespace

int main() {
    const long files = envCount("WENDLEMARK_BENCH_SCAN_FILES", 100000);
    const fs::path root = fs::path(bench::scratchDir()) / ("scan-tree-" + std::to_string(files));
    std::printf("generating %ld files under %s\n", files, root.c_str());
    makeTree(root, files);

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
