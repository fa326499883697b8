// md5OfFile of a generated file (default 256 MiB) beside md5sum of the same
// file, both with a warm cache. WENDLEMARK_BENCH_MD5_MIB shrinks it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "local/local_folder.h"

namespace fs = std::filesystem;
using namespace wendlemark;

int main() {
    const char* env = std::getenv("WENDLEMARK_BENCH_MD5_MIB");
    const long mib = env && *env ? std::strtol(env, nullptr, 10) : 256;
    const fs::path file =
        fs::path(bench::scratchDir()) / ("md5-" + std::to_string(mib) + "MiB.bin");
    if (!fs::exists(file) || fs::file_size(file) != static_cast<std::uintmax_t>(mib) << 20) {
        std::printf("generating %ld MiB at %s\n", mib, file.c_str());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        std::mt19937_64 rng(42);
        std::vector<std::uint64_t> block((1 << 20) / sizeof(std::uint64_t));
        for (long i = 0; i < mib; ++i) {
            for (auto& w : block)
                w = rng();
            out.write(reinterpret_cast<const char*>(block.data()), 1 << 20);
        }
        if (!out)
            throw std::runtime_error("cannot write the fixture");
    }
    std::string ours;
    // Opened as a run opens a file to hash it: below its folder, never through a link.
    const LocalFolder folder(file.parent_path().string());
    auto timeOurs = [&] {
        return bench::timeIt([&] { ours = md5OfFile(folder.openRead(file.filename().string())); });
    };
    const std::string command = "md5sum '" + file.string() + "' > /dev/null";
    auto timeBaseline = [&] { return bench::timeCommand(command); };
    timeOurs();
    timeBaseline();
    const double o = bench::bestOf(3, timeOurs);
    const double b = bench::bestOf(3, timeBaseline);
    std::printf("md5 %s\n", ours.c_str());
    bench::report("md5.md5OfFile_" + std::to_string(mib) + "MiB_vs_md5sum", o, b, 1.1);
    return 0;
}
