// Uploads and downloads through the S3 provider (200 x 1 MiB and 1 x 256 MiB,
// at concurrency 1 and 4) beside curl doing the same transfers in the same
// run, each curl request carrying headers made by our own signer; and the
// peak memory of the 256 MiB upload, ours beside curl's.
//
// The large file is at or above the multipart threshold, so ours sends it as
// a multipart upload; its baseline is curl sending the same multipart upload
// (start, the same parts one after another on one connection, complete), the
// parts cut into files of their own before the timing. Ours as one PUT
// beside curl's one PUT is a figure of its own.
//
// Reads the server from WENDLEMARK_S3_* (scripts/test-servers/start s3).
// Shrink with WENDLEMARK_BENCH_S3_FILES (count of small files) and
// WENDLEMARK_BENCH_S3_LARGE_MIB; WENDLEMARK_BENCH_S3_REPEATS (default 2) sets
// how many runs of each transfer the best is taken from, ours and curl's
// taken in turns.
#include <fcntl.h>
#include <spawn.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "provider/hashing_file_source.h"
#include "s3/s3_provider.h"
#include "testkit/testkit.h"

// main either runs the whole comparison or, when runBench starts the program again with
// --upload-one, does a single upload whose memory the parent samples. runBench writes the fixtures
// and then, for each concurrency, measures uploads before downloads, because both sides download
// the objects our upload stored. Our side runs in this process on the threads of inParallel; the
// curl side is signed through a provider's client, written out as config files or arguments and
// run by runChild. bestInTurns alternates the two and keeps the lowest time of each. Helpers fail
// by throwing, which main turns into exit status 1.
extern char** environ;

namespace fs = std::filesystem;
using namespace wendlemark;

namespace {

// Held in 64 bits so that sizes multiplied up from the environment, such as 256 * kMiB =
// 268435456, do not overflow an int when the large file is made several GiB big.
constexpr std::int64_t kMiB = 1 << 20;
// Goes to bench::report with each pair of times; the peak memory figure passes 2.0 in the same
// place.
constexpr double kTimeGoal = 1.25;

// A variable that is set but empty counts as unset and yields the fallback. The fallback itself
// must not be null, since it is turned into a std::string.
std::string env(const char* name, const char* fallback = "") {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

// Only a missing endpoint gets a message of its own; an unset port reaches std::stoi as an empty
// string, which throws std::invalid_argument. The prefix is what keeps the two sides and the runs
// apart in one bucket, so callers that store objects each pass a different one.
S3Config configFromEnv(const std::string& prefix) {
    S3Config c;
    c.endpoint = env("WENDLEMARK_S3_ENDPOINT");
    if (c.endpoint.empty())
        throw std::runtime_error("WENDLEMARK_S3_ENDPOINT is not set");
    c.port = std::stoi(env("WENDLEMARK_S3_PORT"));
    c.useSsl = false;
    c.region = env("WENDLEMARK_S3_REGION", "us-east-1");
    c.accessKey = env("WENDLEMARK_S3_ACCESS_KEY");
    c.secretKey = env("WENDLEMARK_S3_SECRET_KEY");
    c.bucket = env("WENDLEMARK_S3_BUCKET");
    c.folderPrefix = prefix;
    return c;
}

// The same seed and size give the same bytes on every run, so repeated runs transfer equal data.
// Random words also leave nothing for a compressing layer to gain from.
void writeRandomFile(const fs::path& path, std::int64_t size, unsigned seed) {
    std::mt19937_64 rng(seed);
    // 131072 words of 8 bytes make one 1 MiB chunk, refilled before each write. A size of 2.5 MiB
    // is written as 1, 1 and 0.5 MiB, the last write taking only the front of the chunk.
    std::vector<std::uint64_t> chunk(kMiB / 8);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (std::int64_t written = 0; written < size;) {
        for (auto& v : chunk)
            v = rng();
        const std::int64_t n = std::min<std::int64_t>(kMiB, size - written);
        out.write(reinterpret_cast<const char*>(chunk.data()), n);
        written += n;
    }
    // A failed write leaves the stream in a failed state, so one check after the loop covers the
    // writes before it.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

struct ChildResult {
    double seconds = 0;
    // Stays 0 if the child is gone before its first reading.
    std::int64_t peakRssBytes = 0;
};

// The high-water mark of a process's resident set (VmHWM), in bytes; 0 once
// it has no memory left to report.
std::int64_t residentHighWater(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // A line such as "VmHWM:    1234 kB" leaves "    1234 kB" after the six characters of the
        // label; std::stoll skips the blanks and stops at the unit, giving 1234 * 1024 = 1263616
        // bytes.
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    }
    return 0;
}

// Runs a program, waits for it and returns its wall time and peak RSS. The
// peak is read from the child's own memory map while it runs: ru_maxrss of a
// spawned child also counts the spawning process's high-water mark.
ChildResult runChild(const std::vector<std::string>& args) {
    // The pointers lead into the strings of `args`, which therefore must stay unchanged until the
    // spawn. The list has to end with a null pointer, and args[0] doubles as the program name
    // looked up in PATH.
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    // Failure comes back as the return value. Where the system reports a program that cannot be
    // run as exit status 127 instead, the status check after the loop catches it.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        throw std::runtime_error("cannot start " + args[0]);
    }
    ChildResult r;
    int status = 0;
    for (;;) {
        // Read before waitpid, because once the child is reaped its /proc entry is gone. An exited
        // child that is not yet reaped reads as 0, and std::max then keeps the earlier peak.
        r.peakRssBytes = std::max(r.peakRssBytes, residentHighWater(pid));
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0)
            throw std::runtime_error("waitpid failed");
        // The pause sets the grain of both figures: an exit is noticed at the next poll, up to
        // about 5 ms later, which counts little in transfers lasting seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Death by a signal counts as a failure too. Without this check a curl run that broke off
    // early would pass for a fast one.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(args[0] + " failed (status " + std::to_string(status) + ")");
    }
    return r;
}

// Runs work(0..count-1) on `threads` threads.
void inParallel(int count, int threads, const std::function<void(int)>& work) {
    // Shared counter that hands each index to exactly one thread. With a count of 3 and 4 threads,
    // the thread that draws 3 finds it out of range and ends without working.
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::string error;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            // After a failure no thread starts another item, but those already running are
            // finished. `work` runs concurrently with itself, so what it shares between indices
            // must bear that.
            for (int i = next++; i < count && !failed; i = next++) {
                try {
                    work(i);
                } catch (const std::exception& e) {
                    // exchange lets only the first failing thread write `error`, so the string
                    // needs no lock; it is read only after the joins. Exceptions not derived from
                    // std::exception are not caught here and would end the process.
                    if (!failed.exchange(true))
                        error = e.what();
                }
            }
        });
    }
    for (auto& t : pool)
        t.join();
    if (failed)
        throw std::runtime_error(error);
}

// Inside double quotes a curl config file treats the backslash as an escape, so both it and the
// quote need one in front: a"b becomes "a\"b". ETags, paths and signed header values pass through
// unchanged otherwise.
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// One signed request in a curl config file: its URL taken as it is, a failed
// status failing the transfer, and its headers.
void writeCurlRequest(std::ostream& cfg, const HttpRequest& request) {
    cfg << "url = " << quoted(request.url) << "\n";
    // These two are written for every request because "next" starts a fresh set of per-transfer
    // options. Without path-as-is curl would fold "/./" and "/../" in the path, and the URL sent
    // would no longer be the one signed.
    cfg << "path-as-is\nfail\n";
    for (const auto& h : request.headers)
        cfg << "header = " << quoted(h.name + ": " + h.value) << "\n";
}

// A curl config with one transfer per file, each with the headers our signer
// made for it ("next" separates them), run by one curl process.
double curlTransfers(S3Provider& provider, const std::vector<fs::path>& files,
                     const std::vector<std::string>& keys, bool upload, int concurrency,
                     const fs::path& configPath, const fs::path& downloadDir) {
    // `files` and `keys` go together by index. In a download the files are not read; only their
    // names are used, for the targets in downloadDir. Signing and writing the config happen before
    // runChild starts its clock, so they are not part of the time returned.
    std::ofstream cfg(configPath, std::ios::trunc);
    const auto now = std::chrono::system_clock::now();
    for (std::size_t i = 0; i < files.size(); ++i) {
        S3Client::Call call;
        call.method = upload ? "PUT" : "GET";
        call.bucket = provider.config().bucket;
        call.key = keys[i];
        if (upload) {
            call.headers = {{"Content-Type", "application/octet-stream"}};
            // An unsigned payload keeps the body out of the signature, so no file has to be read
            // here to make the headers.
            call.payloadHash = std::string(kUnsignedPayload);
        }
        const HttpRequest request = provider.client().signedRequest(call, now);
        if (i > 0)
            cfg << "next\n";
        writeCurlRequest(cfg, request);
        if (upload) {
            cfg << "upload-file = " << quoted(files[i].string()) << "\n";
            // Drops the response body, which curl would otherwise print among the benchmark's own
            // output.
            cfg << "output = \"/dev/null\"\n";
        } else {
            cfg << "output = " << quoted((downloadDir / files[i].filename()).string()) << "\n";
        }
    }
    // The config must be flushed to disk before curl opens it; the stream would otherwise close
    // only on return, after curl had run.
    cfg.close();
    // Loopback only, whatever proxy the environment names.
    std::vector<std::string> args = {"curl", "-sS", "--no-progress-meter", "--noproxy",
                                     "*",    "-K",  configPath.string()};
    if (concurrency > 1) {
        // Inserted right after the program name. At concurrency 1 the flags are left out and curl
        // works through the transfers one after another.
        args.insert(args.begin() + 1,
                    {"--parallel", "--parallel-max", std::to_string(concurrency)});
    }
    return runChild(args).seconds;
}

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The text between the first `open` and the `close` after it, or "".
std::string textBetween(const std::string& text, const std::string& open,
                        const std::string& close) {
    // For "<UploadId>abc</UploadId>" and its two tags the result is "abc". A missing tag and an
    // empty element both give "", so callers need only test for empty.
    const std::size_t start = text.find(open);
    if (start == std::string::npos)
        return {};
    const std::size_t from = start + open.size();
    const std::size_t end = text.find(close, from);
    return end == std::string::npos ? std::string() : text.substr(from, end - from);
}

// Cuts `file` into files of `partSize` bytes (the last one shorter), in
// order: the parts of the curl baseline's multipart upload.
std::vector<fs::path> cutIntoParts(const fs::path& file, std::int64_t partSize,
                                   const fs::path& dir) {
    fs::create_directories(dir);
    std::ifstream in(file, std::ios::binary);
    std::vector<char> buffer(kMiB);
    std::vector<fs::path> parts;
    // partSize must be positive, or `left` would never shrink. A 20 MiB file with 8 MiB parts
    // gives part1 and part2 of 8 MiB and part3 of 4 MiB; an empty file gives no parts.
    for (std::int64_t left = static_cast<std::int64_t>(fs::file_size(file)); left > 0;) {
        parts.push_back(dir / ("part" + std::to_string(parts.size() + 1)));
        std::ofstream out(parts.back(), std::ios::binary | std::ios::trunc);
        // Copies through the 1 MiB buffer, so memory use does not grow with the part size.
        for (std::int64_t inPart = std::min(partSize, left); inPart > 0;) {
            const std::int64_t n = std::min<std::int64_t>(inPart, kMiB);
            in.read(buffer.data(), n);
            out.write(buffer.data(), n);
            inPart -= n;
            left -= n;
        }
        // A short read sets the fail state of `in`, so a file that shrinks while being cut ends
        // here instead of giving a part with stale buffer bytes.
        if (!in || !out)
            throw std::runtime_error("cannot cut " + file.string() + " into parts");
    }
    return parts;
}

// The curl arguments that send `request` (its URL and signed headers).
std::vector<std::string> curlArgsFor(const HttpRequest& request,
                                     const std::vector<std::string>& options) {
    // Loopback only, whatever proxy the environment names.
    std::vector<std::string> args = {"curl", "-sS", "--fail", "--noproxy", "*", "--path-as-is"};
    // The caller's options come before the headers and the URL, so an option that takes a value
    // must bring it along as the next element.
    args.insert(args.end(), options.begin(), options.end());
    for (const auto& h : request.headers) {
        args.push_back("-H");
        args.push_back(h.name + ": " + h.value);
    }
    args.push_back(request.url);
    return args;
}

// curl sending the multipart upload our client sends for an object of those
// parts: POST ?uploads, every part as PUT ?partNumber=N&uploadId=.. with an
// unsigned payload (one curl process, so one kept-alive connection, parts in
// turn as ours), then POST ?uploadId=.. with the parts' ETags. Every request
// carries our signer's headers. Returns the wall time of the three curl runs
// and what lies between them.
double curlMultipart(S3Provider& provider, const std::string& key,
                     const std::vector<fs::path>& parts, const fs::path& dir) {
    S3Client& client = provider.client();
    const std::string& bucket = provider.config().bucket;
    const fs::path started = dir / "started.xml";
    const fs::path partsConfig = dir / "parts.cfg";
    const fs::path completion = dir / "complete.xml";
    const fs::path completed = dir / "completed.xml";
    // The response headers of part i lie beside the part itself, part1.headers next to part1. One
    // file for each part is what lets the ETags be matched to their part numbers afterwards.
    const auto headersOf = [&](std::size_t i) {
        return dir / ("part" + std::to_string(i + 1) + ".headers");
    };
    std::string objectTag;
    // The clock covers signing, config writing and XML building as well as the three curl runs,
    // because the later requests depend on answers to the earlier ones and cannot be prepared
    // ahead.
    const double seconds = bench::timeIt([&] {
        S3Client::Call start;
        start.method = "POST";
        start.bucket = bucket;
        start.key = key;
        start.query = {{"uploads", ""}};
        start.headers = {{"Content-Type", "application/octet-stream"}};
        runChild(curlArgsFor(client.signedRequest(start, std::chrono::system_clock::now()),
                             {"-X", "POST", "--data-binary", "", "-o", started.string()}));
        // The id the server gives this upload goes into the query of every part and of the
        // completing request, and the query is part of what is signed. So no part can be signed
        // before this answer is read.
        const std::string uploadId = textBetween(readText(started), "<UploadId>", "</UploadId>");
        if (uploadId.empty())
            throw std::runtime_error("curl's multipart upload got no UploadId");

        std::ofstream cfg(partsConfig, std::ios::trunc);
        const auto now = std::chrono::system_clock::now();
        for (std::size_t i = 0; i < parts.size(); ++i) {
            S3Client::Call part;
            part.method = "PUT";
            part.bucket = bucket;
            part.key = key;
            // Part numbers start at 1, while the index starts at 0; the completing request must
            // use the same numbers.
            part.query = {{"partNumber", std::to_string(i + 1)}, {"uploadId", uploadId}};
            part.payloadHash = std::string(kUnsignedPayload);
            const HttpRequest request = client.signedRequest(part, now);
            if (i > 0)
                cfg << "next\n";
            writeCurlRequest(cfg, request);
            cfg << "upload-file = " << quoted(parts[i].string()) << "\n";
            cfg << "output = \"/dev/null\"\n";
            cfg << "dump-header = " << quoted(headersOf(i).string()) << "\n";
        }
        cfg.close();
        runChild(
            {"curl", "-sS", "--no-progress-meter", "--noproxy", "*", "-K", partsConfig.string()});

        std::string xml = "<CompleteMultipartUpload>";
        for (std::size_t i = 0; i < parts.size(); ++i) {
            std::string tag;
            std::istringstream lines(readText(headersOf(i)));
            // Takes the last ETag line in the file, so an interim response dumped before the final
            // one does no harm. From `ETag: "abc"` and its carriage return, substr leaves the
            // value with a leading blank, and the two erases trim it to "abc" with its quotes.
            // Header names are compared without regard to case, as HTTP requires.
            for (std::string line; std::getline(lines, line);) {
                if (line.size() > 5 && strncasecmp(line.c_str(), "etag:", 5) == 0) {
                    tag = line.substr(5);
                    tag.erase(0, tag.find_first_not_of(" \t"));
                    tag.erase(tag.find_last_not_of(" \t\r") + 1);
                }
            }
            if (tag.empty())
                throw std::runtime_error("curl's part " + std::to_string(i + 1) + " got no ETag");
            // The quotes belong to the tag and are sent back with it, written as entities: "abc"
            // becomes &quot;abc&quot;.
            std::string escaped;
            for (const char c : tag)
                escaped += c == '"' ? std::string("&quot;") : std::string(1, c);
            xml += "<Part><PartNumber>" + std::to_string(i + 1) + "</PartNumber><ETag>" + escaped +
                   "</ETag></Part>";
        }
        xml += "</CompleteMultipartUpload>";
        // The temporary stream closes at the end of the statement, so the whole body is on disk
        // before curl reads it.
        std::ofstream(completion, std::ios::binary | std::ios::trunc) << xml;

        S3Client::Call complete;
        complete.method = "POST";
        complete.bucket = bucket;
        complete.key = key;
        complete.query = {{"uploadId", uploadId}};
        complete.headers = {{"Content-Type", "application/xml"}};
        // This body is signed by its hash, so the file must hold exactly the bytes of `xml`. That
        // is why it is written in binary mode and sent with --data-binary, which leaves line ends
        // alone.
        complete.payloadHash = sha256Hex(xml);
        runChild(curlArgsFor(
            client.signedRequest(complete, std::chrono::system_clock::now()),
            {"-X", "POST", "--data-binary", "@" + completion.string(), "-o", completed.string()}));
        objectTag = textBetween(readText(completed), "<ETag>", "</ETag>");
    });
    // S3 may answer a completing request with status 200 and still put an error in the body, so
    // curl's exit status alone does not show success; the ETag of the joined object does.
    if (objectTag.empty())
        throw std::runtime_error("curl's multipart upload did not complete");
    return seconds;
}

// Adds user and system time: 1.6 s and 0.7 s give (1 + 0) + 1300000 / 1e6 = 2.3. RUSAGE_SELF
// covers all threads of this process, RUSAGE_CHILDREN only children already waited for, so callers
// take the difference around a finished transfer.
double cpuSeconds(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// `files` and `relPaths` go together by index. The threads share one provider, but each item has a
// source of its own, and opening the file and starting the threads fall within the time, as
// process start does for curl.
double oursUpload(S3Provider& provider, const std::vector<fs::path>& files,
                  const std::vector<std::string>& relPaths, int concurrency) {
    return bench::timeIt([&] {
        inParallel(static_cast<int>(files.size()), concurrency, [&](int i) {
            HashingFileSource source(testkit::openForRead(files[i]), relPaths[i],
                                     static_cast<std::int64_t>(fs::file_size(files[i])));
            provider.upload(source, {});
        });
    });
}

double oursDownload(S3Provider& provider, const std::vector<std::string>& relPaths,
                    const fs::path& downloadDir, int concurrency) {
    return bench::timeIt([&] {
        inParallel(static_cast<int>(relPaths.size()), concurrency, [&](int i) {
            // Named by index, so threads never share a target; later rounds truncate and rewrite
            // the same names.
            const fs::path target = downloadDir / ("ours-" + std::to_string(i));
            const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0)
                throw std::runtime_error("cannot create " + target.string());
            try {
                provider.openDownload(relPaths[i],
                                      [fd](const char* d, std::size_t n) {
                                          // write may take fewer bytes than offered. If 10000 of
                                          // 16384 are taken, the pointer moves on by 10000 and the
                                          // loop offers the remaining 6384.
                                          while (n > 0) {
                                              const ssize_t w = ::write(fd, d, n);
                                              if (w < 0)
                                                  throw std::runtime_error("write failed");
                                              d += w;
                                              n -= static_cast<std::size_t>(w);
                                          }
                                      },
                                      {});
            } catch (...) {
                ::close(fd);
                // Passed on after closing the descriptor, so that inParallel can record the error
                // and stop handing out work.
                throw;
            }
            ::close(fd);
        });
    });
}

// The best time of each side over `repeats` rounds taken in turns, each side
// first in every other round, so that a busy machine, or the page cache
// writing back what the previous transfer stored, weighs on both alike.
struct BestTimes {
    // Starts far above any real time so that the first round replaces it.
    double ours = 1e9;
    double curl = 1e9;
};
BestTimes bestInTurns(int repeats, const std::function<double()>& ours,
                      const std::function<double()>& curl) {
    BestTimes best;
    const auto runOurs = [&] { best.ours = std::min(best.ours, ours()); };
    const auto runCurl = [&] { best.curl = std::min(best.curl, curl()); };
    // Three rounds run as ours, curl; curl, ours; ours, curl. At least one round is needed, or the
    // starting values come back as results.
    for (int r = 0; r < repeats; ++r) {
        if (r % 2 == 0) {
            runOurs();
            runCurl();
        } else {
            runCurl();
            runOurs();
        }
    }
    return best;
}

// The count must match exactly, so call this before anything else is stored under the provider's
// prefix. It catches a side that looks fast because some of its uploads never arrived.
void expectListed(S3Provider& provider, std::size_t count, const std::string& what) {
    const std::size_t listed = provider.list({}).size();
    if (listed != count) {
        throw std::runtime_error(what + ": " + std::to_string(listed) + " objects listed, " +
                                 std::to_string(count) + " expected");
    }
}

// Divides MiB by seconds: 200 MiB in 4 s prints as 50.0. The times must not be zero.
void printRate(const std::string& name, std::int64_t bytes, double ours, double curl) {
    std::printf("  %-34s ours %7.1f MiB/s   curl %7.1f MiB/s\n", name.c_str(),
                static_cast<double>(bytes) / kMiB / ours, static_cast<double>(bytes) / kMiB / curl);
}

// Child mode: one upload (the parent watches its memory).
int uploadOne(const std::string& file, const std::string& prefix) {
    // Runs in a process that has written no fixtures and made no other transfers, so its peak
    // belongs to this upload. An exception ends in main as status 1, which the parent's runChild
    // turns into an error.
    S3Provider provider(configFromEnv(prefix));
    HashingFileSource source(testkit::openForRead(file), "large.bin",
                             static_cast<std::int64_t>(fs::file_size(file)));
    provider.upload(source, {});
    return 0;
}

int runBench(const std::string& self) {
    const int smallCount = std::stoi(env("WENDLEMARK_BENCH_S3_FILES", "200"));
    const std::int64_t largeSize = std::stoll(env("WENDLEMARK_BENCH_S3_LARGE_MIB", "256")) * kMiB;
    // At least one round, since with none bestInTurns would return its starting values and the
    // downloads would find nothing stored.
    const int repeats = std::max(1, std::stoi(env("WENDLEMARK_BENCH_S3_REPEATS", "2")));
    const std::string sizeLabel = std::to_string(largeSize / kMiB) + "MiB";
    const std::string smallLabel = std::to_string(smallCount) + "x1MiB";
    const fs::path root =
        fs::path(bench::scratchDir()) / ("s3-bench-" + std::to_string(::getpid()));
    fs::create_directories(root / "small");
    fs::create_directories(root / "down-ours");
    fs::create_directories(root / "down-curl");

    std::printf("generating fixtures in %s\n", root.c_str());
    std::vector<fs::path> small;
    for (int i = 0; i < smallCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "f%04d.bin", i);
        small.push_back(root / "small" / name);
        writeRandomFile(small.back(), kMiB, static_cast<unsigned>(i));
    }
    const fs::path large = root / "large.bin";
    writeRandomFile(large, largeSize, 4242);

    const std::string runPrefix = "bench-" + std::to_string(::getpid());
    S3ClientOptions options;
    // The same "at or above" rule the client follows. When the large file is shrunk below the
    // threshold, no parts are cut and curl sends one PUT as well.
    const bool multipart = largeSize >= options.multipartThreshold;
    std::vector<fs::path> largeParts;
    if (multipart) {
        // Asks a client with the same options for the part size, so that curl's parts are as large
        // as ours for this file. Cutting them here keeps that work out of the timings.
        largeParts = cutIntoParts(
            large, S3Client(configFromEnv(""), options).partSizeFor(largeSize), root / "multipart");
    }
    std::printf("multipart threshold %lld MiB, part size %lld MiB\n",
                static_cast<long long>(options.multipartThreshold / kMiB),
                static_cast<long long>(options.partSize / kMiB));

    for (const int c : {1, 4}) {
        const std::string tag = "_c" + std::to_string(c);
        // Separate prefixes, such as bench-<pid>/ours_c1 and bench-<pid>/curl_c1, keep the sides
        // from overwriting each other and let each listing count only its own objects.
        S3Provider ours(configFromEnv(runPrefix + "/ours" + tag), options);
        S3Provider curlSide(configFromEnv(runPrefix + "/curl" + tag), options);
        std::vector<std::string> relPaths, curlKeys;
        for (const auto& f : small) {
            relPaths.push_back("small/" + f.filename().string());
            curlKeys.push_back(curlSide.objectKey(relPaths.back()));
        }
        // Keys of the objects our side uploaded. Curl downloads these and not its own copies, so
        // both downloads read the same stored objects.
        std::vector<std::string> oursKeys;
        for (const auto& p : relPaths)
            oursKeys.push_back(ours.objectKey(p));

        const BestTimes up = bestInTurns(
            repeats, [&] { return oursUpload(ours, small, relPaths, c); },
            [&] { return curlTransfers(curlSide, small, curlKeys, true, c, root / "up.cfg", {}); });
        // Repeated rounds write the same keys again, so the count stays at one object per file.
        // The check has to precede the upload of large.bin, which goes under the same prefixes.
        expectListed(ours, small.size(), "ours");
        expectListed(curlSide, small.size(), "curl");
        const BestTimes down = bestInTurns(
            repeats, [&] { return oursDownload(ours, relPaths, root / "down-ours", c); },
            [&] {
                return curlTransfers(ours, small, oursKeys, false, c, root / "down.cfg",
                                     root / "down-curl");
            });
        bench::report("s3.upload_" + smallLabel + tag, up.ours, up.curl, kTimeGoal);
        bench::report("s3.download_" + smallLabel + tag, down.ours, down.curl, kTimeGoal);
        printRate("upload " + smallLabel + tag, smallCount * kMiB, up.ours, up.curl);
        printRate("download " + smallLabel + tag, smallCount * kMiB, down.ours, down.curl);

        const std::vector<fs::path> one = {large};
        const std::vector<std::string> oneRel = {"large.bin"};
        // Lowest CPU time over the rounds, kept apart from the wall times; the two minima may come
        // from different rounds.
        double cpuOurs = 1e9, cpuCurl = 1e9;
        const BestTimes bigUp = bestInTurns(
            repeats,
            [&] {
                const double before = cpuSeconds(RUSAGE_SELF);
                const double seconds = oursUpload(ours, one, oneRel, c);
                cpuOurs = std::min(cpuOurs, cpuSeconds(RUSAGE_SELF) - before);
                return seconds;
            },
            [&] {
                // Curl's work is done in child processes, and runChild has waited for them by the
                // time of the second reading. Signing in this process is therefore not counted as
                // curl's CPU time.
                const double before = cpuSeconds(RUSAGE_CHILDREN);
                const std::string key = curlSide.objectKey("large.bin");
                const double seconds =
                    multipart ? curlMultipart(curlSide, key, largeParts, root / "multipart")
                              : curlTransfers(curlSide, one, {key}, true, c, root / "up.cfg", {});
                cpuCurl = std::min(cpuCurl, cpuSeconds(RUSAGE_CHILDREN) - before);
                return seconds;
            });
        const BestTimes bigDown = bestInTurns(
            repeats, [&] { return oursDownload(ours, oneRel, root / "down-ours", c); },
            [&] {
                // Relies on the upload rounds above having stored large.bin under our prefix.
                return curlTransfers(ours, one, {ours.objectKey("large.bin")}, false, c,
                                     root / "down.cfg", root / "down-curl");
            });
        bench::report("s3.upload_1x" + sizeLabel + tag, bigUp.ours, bigUp.curl, kTimeGoal);
        bench::report("s3.download_1x" + sizeLabel + tag, bigDown.ours, bigDown.curl, kTimeGoal);
        printRate("upload 1x" + sizeLabel + tag, largeSize, bigUp.ours, bigUp.curl);
        std::printf(
            "    as %s: ours CPU %.2f s, curl CPU %.2f s\n",
            multipart
                ? ("a multipart upload of " + std::to_string(largeParts.size()) + " parts").c_str()
                : "one PUT",
            cpuOurs, cpuCurl);
        printRate("download 1x" + sizeLabel + tag, largeSize, bigDown.ours, bigDown.curl);
        if (c == 1 && multipart) {
            // The same file as one PUT beside curl's one PUT: the client's own
            // cost without the store's work of joining the parts.
            S3ClientOptions singlePut = options;
            // One byte above the file's size puts it below the threshold: a file of 268435456
            // bytes gets a threshold of 268435457 and goes out as a single PUT.
            singlePut.multipartThreshold = largeSize + 1;
            S3Provider oursSingle(configFromEnv(runPrefix + "/ours-single"), singlePut);
            const BestTimes single = bestInTurns(
                repeats, [&] { return oursUpload(oursSingle, one, oneRel, 1); },
                [&] {
                    return curlTransfers(curlSide, one, {curlSide.objectKey("single.bin")}, true, 1,
                                         root / "up.cfg", {});
                });
            bench::report("s3.upload_1x" + sizeLabel + "_single_put" + tag, single.ours,
                          single.curl, kTimeGoal);
            printRate("upload 1x" + sizeLabel + " single PUT" + tag, largeSize, single.ours,
                      single.curl);
        }
        // Clears the targets before the next concurrency reuses their names; ours-0, for one,
        // serves both a small file and the large one.
        for (const auto& f : fs::directory_iterator(root / "down-ours"))
            fs::remove(f.path());
        for (const auto& f : fs::directory_iterator(root / "down-curl"))
            fs::remove(f.path());
    }

    // Peak memory of the large upload, each in a fresh process.
    const ChildResult oursPeak =
        runChild({self, "--upload-one", large.string(), runPrefix + "/peak-ours"});
    // Only builds the key and signs for curl here; the upload itself is curl's. The baseline is
    // one PUT even when our upload goes in parts.
    S3Provider curlPeakSide(configFromEnv(runPrefix + "/peak-curl"), options);
    const auto now = std::chrono::system_clock::now();
    S3Client::Call call;
    call.method = "PUT";
    call.bucket = curlPeakSide.config().bucket;
    call.key = curlPeakSide.objectKey("large.bin");
    call.headers = {{"Content-Type", "application/octet-stream"}};
    call.payloadHash = std::string(kUnsignedPayload);
    const HttpRequest request = curlPeakSide.client().signedRequest(call, now);
    std::vector<std::string> curlArgs = {"curl", "-sS",          "--fail", "--noproxy",
                                         "*",    "--path-as-is", "-o",     "/dev/null",
                                         "-T",   large.string()};
    for (const auto& h : request.headers) {
        curlArgs.push_back("-H");
        curlArgs.push_back(h.name + ": " + h.value);
    }
    curlArgs.push_back(request.url);
    const ChildResult curlPeak = runChild(curlArgs);
    bench::report("s3.upload_1x" + sizeLabel + "_peak_rss_bytes",
                  static_cast<double>(oursPeak.peakRssBytes),
                  static_cast<double>(curlPeak.peakRssBytes), 2.0);
    // The comparison is strict, so a peak of exactly 64 MiB counts as exceeded. This limit decides
    // the return value; the times handed to bench::report do not enter into it.
    const std::int64_t limit = 64 * kMiB;
    std::printf("peak RSS of the %s upload: ours %.1f MiB, curl %.1f MiB; limit 64 MiB: %s\n",
                sizeLabel.c_str(), static_cast<double>(oursPeak.peakRssBytes) / kMiB,
                static_cast<double>(curlPeak.peakRssBytes) / kMiB,
                oursPeak.peakRssBytes < limit ? "below" : "EXCEEDED");

    fs::remove_all(root);
    return oursPeak.peakRssBytes < limit ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // Four arguments with the program name: the flag, the file and the prefix, just as
        // runBench passes them. Any other command line runs the full benchmark.
        if (argc == 4 && std::string(argv[1]) == "--upload-one")
            return uploadOne(argv[2], argv[3]);
        // The resolved path of the running binary lets runBench start it again whatever the
        // working directory, PATH or argv[0] may be.
        return runBench(fs::canonical("/proc/self/exe").string());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_s3: %s\n", e.what());
        return 1;
    }
}
