// Shared pieces of the benchmarks: the BENCH line every figure is reported
// with, timing of baseline commands, and peak memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace wendlemark::bench {

// Prints "BENCH <name> ours=<v> baseline=<v> ratio=<ours/baseline> goal=<g>";
// <name> is "<benchmark>.<figure>", as listed in bench/README.md.
// Values are seconds (or bytes for memory figures).
void report(const std::string& name, double ours, double baseline, double goal);

// Wall time of one call, in seconds.
double timeIt(const std::function<void()>& fn);

// Runs a shell command (through /bin/sh) and returns its wall time in seconds;
// throws when it exits non-zero.
double timeCommand(const std::string& command);

// A shell command (through /bin/sh) run to its end: its wall time and the
// peak resident size of the process (and of the children it waited for),
// from the kernel's accounting; throws when it exits non-zero.
struct Measured {
    double seconds = 0;
    std::int64_t peakRssBytes = 0;
};
Measured measureCommand(const std::string& command);

// Best (smallest) of `repeats` timings.
double bestOf(int repeats, const std::function<double()>& timing);

// Best of `repeats` timings each of ours and of the baseline, taken in turn
// (ours, baseline, ours, ...), so that a change in the machine's load during
// the run reaches both figures alike. Returns {ours, baseline}.
struct BestPair {
    double ours;
    double baseline;
};
BestPair bestOfEach(int repeats, const std::function<double()>& ours,
                    const std::function<double()>& baseline);

// The same for any number of timings, taken in turn in the order given;
// returns the best of each in that order.
std::vector<double> bestOfEach(int repeats, const std::vector<std::function<double()>>& timings);

// Peak resident set size of this process so far, in bytes.
std::int64_t peakRssBytes();

// The scratch folder for generated fixtures ($WENDLEMARK_BENCH_DIR, else /tmp).
std::string scratchDir();

// An integer from the environment (a fixture size), or `fallback` when unset.
int envInt(const char* name, int fallback);

// A tree of `files` files under `root` in the shape of a photo or source
// tree: 100 files per folder, 10 folders per parent, file number i holding
// i % 64 bytes "x" (root/d<n>/s<m>/file-<i>.dat). Kept between runs: a tree
// completed with the same count is reused as it is.
void makeFileTree(const std::string& root, long files);

// `s` as one word of a /bin/sh command line: in single quotes, each quote
// written as '\''.
std::string shellQuote(const std::string& s);
// `s` in double quotes with '"' and '\\' escaped, as ssh and curl
// configuration files read a value.
std::string cfgQuoted(const std::string& s);
// A file's whole content; empty when it cannot be read.
std::string readWholeFile(const std::filesystem::path& path);

// Where `path` lives, for reading figures that depend on the disk: the file
// system's type, its device and, for ext3/ext4, whether it has a journal
// (without one every fsync ends in a full cache flush of the device), e.g.
// "ext4 on loop0, journalled". "unknown" when /proc cannot tell.
std::string fileSystemOf(const std::filesystem::path& path);

}  // namespace wendlemark::bench
