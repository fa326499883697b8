// The tree of small files that whole-run benchmarks sync (e2e, program_sync):
// N files of 1-64 KiB of random bytes in 40 folders two and three levels
// deep, the same bytes for the same N on every machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace wendlemark::bench {

struct SmallFileTree {
    std::filesystem::path root;
    std::vector<std::filesystem::path> files;  // absolute
    std::int64_t bytes = 0;
};

inline SmallFileTree makeSmallFileTree(const std::filesystem::path& root, int count) {
    namespace fs = std::filesystem;
    SmallFileTree f;
    f.root = root;
    std::mt19937_64 rng(42);
    std::vector<char> buffer(64 * 1024);
    for (int i = 0; i < count; ++i) {
        const int folder = i % 40;
        const fs::path dir = root / ("set-" + std::to_string(folder / 8)) /
                             ("part " + std::to_string(folder)) / (folder % 2 == 0 ? "deeper" : "");
        fs::create_directories(dir);
        const std::size_t size = 1024 + rng() % (63 * 1024 + 1);
        for (std::size_t j = 0; j < size; ++j)
            buffer[j] = static_cast<char>(rng());
        const fs::path file = dir / ("file-" + std::to_string(i) + ".bin");
        std::ofstream(file, std::ios::binary)
            .write(buffer.data(), static_cast<std::streamsize>(size));
        f.files.push_back(file);
        f.bytes += static_cast<std::int64_t>(size);
    }
    return f;
}

}  // namespace wendlemark::bench
