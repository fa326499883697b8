// Transfers through the SFTP provider beside OpenSSH's sftp client, both
// against the test sshd that bench/run starts, with the same key, cipher and files.
// Each figure includes connecting, as the sftp client's does.
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "bench_support.h"
#include "engine.h"
#include "filter/filter_evaluator.h"
#include "index/sqlite_index_store.h"
#include "local/local_scan.h"
#include "provider/hashing_file_source.h"
#include "sftp/sftp_provider.h"
#include "testkit/testkit.h"

namespace fs = std::filesystem;
using namespace wendlemark;

namespace {

// A variable set to the empty string counts as unset. Without a fallback the variable is required,
// and its absence ends the bench through the exception.
std::string env(const char* name, const char* fallback = nullptr) {
    const char* v = std::getenv(name);
    if (v && *v)
        return v;
    if (fallback)
        return fallback;
    throw std::runtime_error(std::string(name) + " is not set (run scripts/bench sftp)");
}

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Incompressible bytes, quickly.
void writeRandomFile(const fs::path& path, std::size_t size, std::uint64_t seed) {
    // 131072 words of 8 bytes, so the file is written in blocks of 1 MiB.
    std::vector<std::uint64_t> block(1 << 17);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The shifts below turn zero into zero for good; adding 1 keeps seed 0 from producing a file
    // of zeros.
    std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (std::size_t done = 0; done < size;) {
        // The state carries on from block to block, so a large file does not repeat its first MiB.
        for (auto& w : block) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            w = x;
        }
        // Cuts the last block to what is left: 1.5 MiB is written as 1 MiB and then 512 KiB. A
        // size of 0 leaves an empty file.
        const std::size_t n = std::min(size - done, block.size() * sizeof(std::uint64_t));
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
        done += n;
    }
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

// Filled by main, with the cipher last: it stays empty until a probe connection has named it, and
// the baseline clients need it. The key is a path, not the key's text. The base path is used both
// through the server and directly on disk, so server and bench must see the same file system.
struct Setup {
    std::string host, user, basePath, key, hostKeySha256;
    int port = 0;
    fs::path scratch, knownHosts;
    std::string cipher;
};

// Runs `count` jobs on `threads` threads.
void runParallel(int threads, std::size_t count, const std::function<void(std::size_t)>& job) {
    // Workers draw indexes from this one counter instead of getting fixed shares, so a thread with
    // short jobs simply takes more of them.
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> pool;
    std::exception_ptr error;
    std::mutex errorMutex;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            for (;;) {
                // The increment is atomic and returns the old value, so no two threads get the
                // same job. With 10 jobs and 4 threads, 0 to 9 are run and the draws 10 to 13 end
                // the threads.
                const std::size_t i = next++;
                if (i >= count)
                    return;
                try {
                    job(i);
                } catch (...) {
                    // An exception leaving a thread's function would terminate the process, so it
                    // is kept for the caller. Only the first one is kept, and the remaining jobs
                    // still run.
                    std::lock_guard lock(errorMutex);
                    if (!error)
                        error = std::current_exception();
                }
            }
        });
    }
    // All threads must be joined before anything is thrown: they use this function's locals, and
    // destroying a thread that is still joinable terminates the process. After the joins the error
    // can be read without the lock.
    for (auto& t : pool)
        t.join();
    if (error)
        std::rethrow_exception(error);
}

// Callers build the provider inside their timed section, so reading the key file counts too. The
// folder is relative to the base path.
std::unique_ptr<SftpProvider> provider(const Setup& s, const std::string& folder) {
    SftpConfig::Fields f;
    f.host = s.host;
    f.port = s.port;
    f.username = s.user;
    f.privateKey = readText(s.key);
    f.basePath = s.basePath;
    f.folderPrefix = folder;
    // The server's key, trusted as its start script printed it.
    SftpProvider::Options options;
    options.acceptedHostKeySha256 = s.hostKeySha256;
    return std::make_unique<SftpProvider>(SftpConfig(std::move(f)), s.knownHosts.string(), options);
}

double oursUpload(const Setup& s, const std::vector<fs::path>& files, const std::string& folder,
                  int concurrency) {
    return bench::timeIt([&] {
        auto p = provider(s, folder);
        // All workers share one provider, so concurrency here means parallel calls on it, where
        // the baseline starts a separate client for each share.
        runParallel(concurrency, files.size(), [&](std::size_t i) {
            // The remote name is the bare file name, so the files of one set need distinct names
            // even if their folders differ.
            HashingFileSource source(testkit::openForRead(files[i]), files[i].filename().string(),
                                     static_cast<std::int64_t>(fs::file_size(files[i])));
            p->upload(source, {});
        });
        // Closing is part of the measured time, as the client's exit is in the baseline.
        p->close();
    });
}

// With `sized`, each download is told the file's size, as a run's listing
// tells it.
double oursDownload(const Setup& s, const std::vector<fs::path>& files, const std::string& folder,
                    const fs::path& into, int concurrency, bool sized = false) {
    fs::create_directories(into);
    return bench::timeIt([&] {
        auto p = provider(s, folder);
        runParallel(concurrency, files.size(), [&](std::size_t i) {
            const fs::path target = into / files[i].filename();
            const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0)
                throw std::runtime_error("cannot write " + target.string());
            // write may take fewer bytes than offered, so the loop goes on from where it stopped:
            // of 32768 bytes with 20000 taken, the other 12768 are offered again.
            const ByteSink sink = [&](const char* data, std::size_t n) {
                while (n > 0) {
                    const ssize_t w = ::write(fd, data, n);
                    if (w <= 0)
                        throw std::runtime_error("write failed");
                    data += w;
                    n -= static_cast<std::size_t>(w);
                }
            };
            try {
                const std::string name = files[i].filename().string();
                if (sized) {
                    // The size is read from the file in the list, so that file must still exist
                    // and be as long as its remote copy.
                    p->openDownloadOfSize(name, static_cast<std::int64_t>(fs::file_size(files[i])),
                                          sink, {});
                } else {
                    p->openDownload(name, sink, {});
                }
            } catch (...) {
                ::close(fd);
                // Passed on after closing the descriptor, which has no other owner, so that
                // runParallel can record the failure.
                throw;
            }
            ::close(fd);
        });
        p->close();
    });
}

// `sftp -b` with the same key and cipher; `concurrency` clients split the files.
double baseline(const Setup& s, const std::vector<fs::path>& files, const std::string& folder,
                const fs::path& into, bool upload, int concurrency) {
    fs::create_directories(into);
    // `client + " -b FILE " + destination`: options must come before the destination.
    const std::string client =
        "sftp -q -i " + bench::shellQuote(s.key) +
        " -o BatchMode=yes -o IdentitiesOnly=yes -o StrictHostKeyChecking=accept-new" +
        " -o UserKnownHostsFile=" + bench::shellQuote((s.scratch / "sftp_known_hosts").string()) +
        " -o Compression=no -o LogLevel=ERROR -c " + s.cipher + " -P " + std::to_string(s.port);
    const std::string destination = " " + s.user + "@" + s.host;
    if (upload) {
        // Not timed: the folder the clients share.
        const fs::path batch = s.scratch / "batch-mkdir";
        // The leading dash tells sftp to carry on if the command fails, so a folder that already
        // exists is no error. The stream is a temporary, which closes the file before the client
        // reads it.
        std::ofstream(batch) << "-mkdir " << s.basePath << "/" << folder << "\n";
        bench::timeCommand(client + " -b " + bench::shellQuote(batch.string()) + destination +
                           " >/dev/null 2>&1");
    }
    std::string command;
    for (int c = 0; c < concurrency; ++c) {
        const fs::path batch = s.scratch / ("batch-" + std::to_string(c));
        std::ofstream out(batch);
        // Deals the files out in turn: with 4 clients and 200 files, client 1 takes 1, 5, 9 up to
        // 197, which is 50 files.
        for (std::size_t i = static_cast<std::size_t>(c); i < files.size();
             i += static_cast<std::size_t>(concurrency)) {
            const std::string remote =
                s.basePath + "/" + folder + "/" + files[i].filename().string();
            if (upload) {
                out << "put " << files[i].string() << " " << remote << "\n";
            } else {
                out << "get " << remote << " " << (into / files[i].filename()).string() << "\n";
            }
        }
        // Has to happen before the command runs, or a client could read a batch whose last lines
        // are still in the buffer.
        out.close();
        // Starts each client in the background and keeps its process id in p0, p1 and so on for
        // the waits below.
        command += client + " -b " + bench::shellQuote(batch.string()) + destination +
                   " >/dev/null & p" + std::to_string(c) + "=$!; ";
    }
    for (int c = 0; c < concurrency; ++c) {
        // Gives "wait $p0 && wait $p1 ...", so a failed client makes the shell's exit status
        // nonzero. A bare wait would return 0 whatever the clients did.
        command += (c == 0 ? "wait $p" : " && wait $p") + std::to_string(c);
    }
    return bench::timeCommand("sh -c " + bench::shellQuote(command));
}

// A tree of `depth` levels below `root` with `files` 64-byte files and
// `folders` subfolders in every folder; answers the folders' relative paths
// (the top one as "").
std::vector<std::string> makeTree(const fs::path& root, int depth, int files, int folders) {
    // The list is both the answer and the work queue: folders are appended while the loop walks
    // it, level by level. With depth 4 and 8 subfolders that makes 1 + 8 + 64 + 512 + 4096 = 4681
    // folders.
    std::vector<std::string> all{""};
    for (std::size_t next = 0; next < all.size(); ++next) {
        // A copy, because the push_back below may move the list's strings and would leave a
        // reference dangling.
        const std::string folder = all[next];
        const fs::path at = folder.empty() ? root : root / folder;
        fs::create_directories(at);
        for (int f = 0; f < files; ++f)
            std::ofstream(at / ("file" + std::to_string(f) + ".txt")) << std::string(64, 'x');
        // The level is the number of slashes plus one, and 0 for the top: "dir0/dir3" is on level
        // 2.
        const auto level = static_cast<int>(std::count(folder.begin(), folder.end(), '/')) +
                           (folder.empty() ? 0 : 1);
        if (level == depth)
            continue;
        for (int d = 0; d < folders; ++d) {
            const std::string name = "dir" + std::to_string(d);
            all.push_back(folder.empty() ? name : folder + "/" + name);
        }
    }
    return all;
}

// CPU seconds (user and system) of this process or of its waited-for children.
double cpuSeconds(int who) {
    struct rusage usage {};
    ::getrusage(who, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The key includes its colon, as in "VmRSS:". The kernel gives these values in units of 1024
// bytes, so "VmRSS: 51200 kB" becomes 52428800. A key that is not found gives -1.
std::int64_t statusBytes(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) == 0)
            return std::strtoll(line.c_str() + std::string(key).size(), nullptr, 10) * 1024;
    }
    return -1;
}

// The peak memory of a whole no-op push run over the tree below `top`: the
// tree on disk is both the local folder and, through the server, the remote
// side, and the index records every file as synced. Returns the high-water
// mark of resident memory during the run less what was resident before it,
// or -1 where the high-water mark cannot be reset.
std::int64_t noOpRunPeak(const Setup& s, const std::string& top, std::size_t files) {
    // Reached directly on disk while the provider reads the same tree through the server, so both
    // sides hold the same files.
    const fs::path local = fs::path(s.basePath) / top;
    // The server's user writes the layout marker into the tree's root.
    fs::permissions(local, fs::perms::all);
    SqliteIndexStore store((s.scratch / "noop-index.db").string());
    auto p = provider(s, top);
    {
        // This block's scan, listing and rows are freed at its end, before memory is first
        // measured; kept alive, they would raise the starting figure.
        const LocalScanResult scan = scanLocalFiltered(local.string(), FilterEvaluator());
        std::unordered_map<std::string, RemoteEntry> listed;
        for (RemoteEntry& e : p->list({}))
            listed.emplace(e.relPath, std::move(e));
        std::vector<IndexEntry> rows;
        for (const LocalEntry& f : scan.includedFiles) {
            // The version token stored in the index comes from this listing. The run has to find
            // the same token again to treat the file as synced, so a local file missing from the
            // listing cannot be indexed.
            const auto it = listed.find(f.relPath);
            if (it == listed.end())
                throw std::runtime_error("not listed: " + f.relPath);
            rows.push_back(IndexEntry{f.relPath, f.size, f.modifiedMicros, std::nullopt,
                                      it->second.versionToken, 1});
        }
        if (rows.size() != files)
            throw std::runtime_error("the no-op tree holds other files than listed");
        // The id "bench" must be the one in the PairingConfig below, or the run would find no rows
        // for its pairing.
        store.writeBatch("bench", rows, {});
    }
    // What the set-up freed goes back first: a run reusing it would not show.
    ::malloc_trim(0);
    const std::int64_t before = statusBytes("VmRSS:");
    // Writing 5 here resets the process's peak resident size to its present size. The flush pushes
    // the write through at once, so a refusal shows before the run starts.
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    if (!clear)
        return -1;
    // Any started operation means that disk, server and index did not agree, and then the peak
    // would not be that of a no-op run.
    std::size_t ops = 0;
    SyncEngine(store).run(4, PairingConfig{"bench", local.string(), SyncDirection::push, {}, "b"},
                          *p, [&](const SyncEvent& event) {
                              if (std::holds_alternative<OpStarted>(event))
                                  ++ops;
                          });
    // Read right after the run, since the high-water mark would also take in whatever later steps
    // allocate.
    const std::int64_t peak = statusBytes("VmHWM:");
    p->close();
    if (ops != 0)
        throw std::runtime_error("the no-op run planned operations");
    std::printf("sftp no-op run over %zu files: resident before %.1f MiB, peak %.1f MiB\n", files,
                before / 1048576.0, peak / 1048576.0);
    return peak - before;
}

// One `sftp -b` batch with an `ls -l` of every folder, on one connection.
double baselineListing(const Setup& s, const std::string& top,
                       const std::vector<std::string>& folders) {
    const fs::path batch = s.scratch / "batch-ls";
    {
        // The inner block closes the batch file before the client opens it.
        std::ofstream out(batch);
        for (const std::string& folder : folders)
            out << "ls -l " << s.basePath << "/" << top << (folder.empty() ? "" : "/") << folder
                << "\n";
    }
    // Uses the options of the transfer baseline, so the listing runs over the same cipher, without
    // compression.
    const std::string command =
        "sftp -q -i " + bench::shellQuote(s.key) +
        " -o BatchMode=yes -o IdentitiesOnly=yes -o StrictHostKeyChecking=accept-new" +
        " -o UserKnownHostsFile=" + bench::shellQuote((s.scratch / "sftp_known_hosts").string()) +
        " -o Compression=no -o LogLevel=ERROR -c " + s.cipher + " -P " + std::to_string(s.port) +
        " -b " + bench::shellQuote(batch.string()) + " " + s.user + "@" + s.host + " >/dev/null";
    return bench::timeCommand(command);
}

// Compares presence and length only; main checks content separately with an MD5 sum.
void checkSizes(const std::vector<fs::path>& files, const fs::path& dir) {
    for (const auto& f : files) {
        const fs::path copy = dir / f.filename();
        if (!fs::exists(copy) || fs::file_size(copy) != fs::file_size(f)) {
            throw std::runtime_error("transfer incomplete: " + copy.string());
        }
    }
}

// Deletes on disk, not over SFTP, and drops any error, so a folder that was never made is fine.
void clearRemote(const Setup& s, const std::string& folder) {
    std::error_code ec;
    fs::remove_all(fs::path(s.basePath) / folder, ec);
}

}  // namespace

// The order matters: test files first, then the probe that finds the cipher, then the timed sets,
// which need both. The pull and the listing build their own trees under the base path and clear
// them when done.
int main() {
    try {
        Setup s;
        s.host = env("WENDLEMARK_SFTP_HOST");
        s.port = std::stoi(env("WENDLEMARK_SFTP_PORT"));
        s.user = env("WENDLEMARK_SFTP_USER");
        s.hostKeySha256 = env("WENDLEMARK_SFTP_HOST_KEY_SHA256");
        s.basePath = env("WENDLEMARK_SFTP_BASE_PATH");
        s.key = env("WENDLEMARK_SFTP_KEY_DIR") + "/openssh";
        const int fileCount = std::stoi(env("WENDLEMARK_BENCH_SFTP_FILES", "200"));
        const std::size_t fileKiB = std::stoul(env("WENDLEMARK_BENCH_SFTP_FILE_KIB", "1024"));
        const std::size_t bigMiB = std::stoul(env("WENDLEMARK_BENCH_SFTP_BIG_MIB", "256"));
        const int repeats = std::stoi(env("WENDLEMARK_BENCH_SFTP_REPEATS", "2"));

        s.scratch = fs::path(bench::scratchDir()) / ("sftp-bench-" + std::to_string(::getpid()));
        fs::create_directories(s.scratch / "small");
        s.knownHosts = s.scratch / "known_hosts";
        std::vector<fs::path> small;
        for (int i = 0; i < fileCount; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "f%04d.bin", i);
            small.push_back(s.scratch / "small" / name);
            // Each file gets its own seed, so no two share their content.
            writeRandomFile(small.back(), fileKiB * 1024, static_cast<std::uint64_t>(i) + 1);
        }
        const std::vector<fs::path> big{s.scratch / "big.bin"};
        writeRandomFile(big[0], bigMiB << 20, 4242);

        {
            // The cipher our connection negotiates; the baseline is held to it.
            auto p = provider(s, "bench-probe");
            // Comes before the cipher is asked for, because the cipher is settled only when a
            // connection is negotiated.
            p->testConnection();
            s.cipher = p->cipher();
            p->close();
        }
        std::printf("sftp bench: %d x %zu KiB and 1 x %zu MiB, cipher %s, best of %d\n", fileCount,
                    fileKiB, bigMiB, s.cipher.c_str(), repeats);

        const std::string smallName =
            std::to_string(fileCount) + "x" + std::to_string(fileKiB) + "KiB";
        const std::string bigName = "1x" + std::to_string(bigMiB) + "MiB";
        const std::vector<std::pair<std::string, const std::vector<fs::path>*>> sets = {
            {smallName, &small}, {bigName, &big}};
        for (const auto& [label, files] : sets) {
            for (int c : {1, 4}) {
                const std::string tag = label + ".c" + std::to_string(c);
                const fs::path oursIn = s.scratch / "down-ours";
                const fs::path theirsIn = s.scratch / "down-sftp";
                // Starts far above any real time, so the first repeat always replaces it.
                double upOurs = 1e9, upBase = 1e9, downOurs = 1e9, downBase = 1e9;
                for (int r = 0; r < repeats; ++r) {
                    // Both remote folders go before each repeat, so every upload creates its files
                    // instead of overwriting old ones.
                    clearRemote(s, "bench-ours");
                    clearRemote(s, "bench-sftp");
                    // Uploads run first because the downloads below fetch what the same side has
                    // just uploaded.
                    upOurs = std::min(upOurs, oursUpload(s, *files, "bench-ours", c));
                    upBase = std::min(upBase, baseline(s, *files, "bench-sftp", theirsIn, true, c));
                    // Copies left from the last repeat would satisfy checkSizes even if this
                    // download had written nothing.
                    fs::remove_all(oursIn);
                    fs::remove_all(theirsIn);
                    downOurs = std::min(downOurs, oursDownload(s, *files, "bench-ours", oursIn, c));
                    downBase =
                        std::min(downBase, baseline(s, *files, "bench-sftp", theirsIn, false, c));
                    checkSizes(*files, oursIn);
                    checkSizes(*files, theirsIn);
                }
                // Looks at the first file of the set as our last repeat downloaded it.
                if (testkit::md5OfPath(((*files)[0])) !=
                    testkit::md5OfPath((oursIn / (*files)[0].filename()))) {
                    throw std::runtime_error("downloaded content differs: " + tag);
                }
                bench::report("sftp.upload." + tag, upOurs, upBase, 1.5);
                bench::report("sftp.download." + tag, downOurs, downBase, 1.5);
            }
        }
        {
            // A pull of many small files at the executor's usual concurrency,
            // the provider's CPU time (its connection's thread included)
            // beside the clients' (and their ssh processes').
            const int pullCount = std::stoi(env("WENDLEMARK_BENCH_SFTP_PULL_FILES", "2000"));
            // Written straight into the server's folder, so the pull needs no upload first.
            const fs::path remote = fs::path(s.basePath) / "bench-pull";
            fs::create_directories(remote);
            // The fixed seed gives the same file sizes in every run, which keeps figures
            // comparable.
            std::mt19937_64 rng(42);
            std::vector<fs::path> pulled;
            std::int64_t pulledBytes = 0;
            for (int i = 0; i < pullCount; ++i) {
                // The remainder is 0 to 64512, so sizes run from 1024 to 65536 bytes, the 1-64KiB
                // of the tag.
                const std::size_t size = 1024 + rng() % (63 * 1024 + 1);
                pulled.push_back(remote / ("p" + std::to_string(i) + ".bin"));
                writeRandomFile(pulled.back(), size, 7000 + static_cast<std::uint64_t>(i));
                pulledBytes += static_cast<std::int64_t>(size);
            }
            const fs::path oursIn = s.scratch / "pull-ours";
            const fs::path theirsIn = s.scratch / "pull-sftp";
            double ours = 1e9, base = 1e9, oursCpu = 1e9, baseCpu = 1e9;
            for (int r = 0; r < repeats; ++r) {
                fs::remove_all(oursIn);
                fs::remove_all(theirsIn);
                // The counter covers the whole life of the process and all its threads, so only
                // the difference around the download counts.
                const double selfBefore = cpuSeconds(RUSAGE_SELF);
                ours = std::min(ours, oursDownload(s, pulled, "bench-pull", oursIn, 4, true));
                // Wall time and CPU time are minimised separately and may come from different
                // repeats.
                oursCpu = std::min(oursCpu, cpuSeconds(RUSAGE_SELF) - selfBefore);
                // Counts only children that have ended and been waited for, so the second reading
                // must come after the baseline has returned.
                const double childrenBefore = cpuSeconds(RUSAGE_CHILDREN);
                base = std::min(base, baseline(s, pulled, "bench-pull", theirsIn, false, 4));
                baseCpu = std::min(baseCpu, cpuSeconds(RUSAGE_CHILDREN) - childrenBefore);
                checkSizes(pulled, oursIn);
                checkSizes(pulled, theirsIn);
            }
            const std::string tag = std::to_string(pullCount) + "x1-64KiB.c4";
            std::printf(
                "sftp pull of %d files (%.1f MiB): %.3f s, %.3f CPU s (sftp %.3f s, %.3f "
                "CPU s)\n",
                pullCount, static_cast<double>(pulledBytes) / (1024 * 1024), ours, oursCpu, base,
                baseCpu);
            bench::report("sftp.download." + tag, ours, base, 1.5);
            bench::report("sftp.download." + tag + "_cpu", oursCpu, baseCpu, 1.0);
            clearRemote(s, "bench-pull");
        }
        {
            // A no-op run's listing: every folder of a tree read once.
            const int depth = std::stoi(env("WENDLEMARK_BENCH_SFTP_TREE_DEPTH", "4"));
            // Every folder gets 10 files and 8 subfolders. The check below repeats the 10, so the
            // two must change together.
            const auto folders = makeTree(fs::path(s.basePath) / "bench-tree", depth, 10, 8);
            std::size_t listedFiles = 0;
            double ours = 1e9, base = 1e9;
            for (int r = 0; r < repeats; ++r) {
                // Each repeat makes its own provider, so connecting is part of the listing's time,
                // as it is for the client.
                ours = std::min(ours, bench::timeIt([&] {
                                    auto p = provider(s, "bench-tree");
                                    listedFiles = p->list({}).size();
                                    p->close();
                                }));
                base = std::min(base, baselineListing(s, "bench-tree", folders));
            }
            // At depth 4 this expects 4681 * 10 = 46810 files. The same count is then handed to
            // noOpRunPeak as the number its scan must find.
            if (listedFiles != folders.size() * 10)
                throw std::runtime_error("the listing missed files");
            std::printf("sftp listing: %zu files in %zu folders\n", listedFiles, folders.size());
            bench::report("sftp.list.noop", ours, base, 0.7);
            const std::int64_t peak = noOpRunPeak(s, "bench-tree", listedFiles);
            // A negative result means the peak could not be reset, and the figure is left out
            // instead of failing the bench.
            if (peak >= 0) {
                // Here the second figure is not a measured baseline but a fixed budget of 40 MiB,
                // 41943040 bytes.
                bench::report("sftp.noop_run_peak_bytes_vs_budget", static_cast<double>(peak),
                              40.0 * 1024 * 1024, 1.0);
            }
            clearRemote(s, "bench-tree");
        }
        clearRemote(s, "bench-ours");
        clearRemote(s, "bench-sftp");
        clearRemote(s, "bench-probe");
        fs::remove_all(s.scratch);
        return 0;
    } catch (const std::exception& e) {
        // Failures from worker threads arrive here as well, passed on by runParallel, and end as
        // one line on stderr and exit status 1.
        std::fprintf(stderr, "sftp bench failed: %s\n", e.what());
        return 1;
    }
}
