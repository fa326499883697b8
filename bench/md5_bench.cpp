// md5OfFile of a generated file (default 256 MiB) beside md5sum of the same
// file, and of 2,000 files of 16 KiB one after another (as a run hashes
// files) beside one md5sum of the same files; all with a warm cache.
// WENDLEMARK_BENCH_MD5_MIB shrinks the large file,
// WENDLEMARK_BENCH_MD5_FILES the number of small ones.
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

    // Many small files: what a file costs beyond its bytes.
    const int count = bench::envInt("WENDLEMARK_BENCH_MD5_FILES", 2000);
    const fs::path small = fs::path(bench::scratchDir()) / "md5-small";
    fs::create_directories(small);
    std::vector<std::string> names;
    {
        std::mt19937_64 rng(7);
        std::vector<char> bytes(16 * 1024);
        for (int i = 0; i < count; ++i) {
            for (char& c : bytes)
                c = static_cast<char>(rng());
            names.push_back("f" + std::to_string(i) + ".bin");
            std::ofstream(small / names.back(), std::ios::binary)
                .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
    }
    const LocalFolder smallFolder(small.string());
    auto timeOursSmall = [&] {
        return bench::timeIt([&] {
            for (const std::string& name : names)
                ours = md5OfFile(smallFolder.openRead(name));
        });
    };
    const std::string smallCommand = "cd '" + small.string() + "' && md5sum f*.bin > /dev/null";
    auto timeBaselineSmall = [&] { return bench::timeCommand(smallCommand); };
    timeOursSmall();
    timeBaselineSmall();
    const bench::BestPair best = bench::bestOfEach(5, timeOursSmall, timeBaselineSmall);
    bench::report("md5.md5OfFile_" + std::to_string(count) + "x16KiB_vs_md5sum", best.ours,
                  best.baseline, 1.3);
    fs::remove_all(small);
    return 0;
}
