// Transfers through the WebDAV provider beside curl against the same Apache:
// 200 files of 1 MiB and one of 256 MiB, uploaded and downloaded at
// concurrency 1 and 4. Each figure is the best of a few runs, printed with its
// curl baseline (-T for uploads, -o for downloads; one curl process for all
// files, --parallel-max 4 for concurrency 4) as a ratio.
//
// Ours includes what a sync needs beyond the bytes: the MD5 of every upload
// (hashed while it is sent) and, since Apache answers a PUT without an entity
// tag, one PROPFIND per upload for the version token.
//
// With --multistatus it measures one listing instead: a loopback server (a
// child process on 127.0.0.1) answers the PROPFIND of one folder with a
// generated multistatus reply of about 50 MB (WENDLEMARK_BENCH_WEBDAV_MULTISTATUS_MB)
// in Apache's form, and the figure is this process's peak resident size
// during the listing above its size just before it, beside a budget of 64 MiB.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "http/http_client.h"
#include "http/http_request.h"
#include "testkit/testkit.h"
#include "util/errors.h"
#include "webdav/webdav_provider.h"

namespace wendlemark {
namespace {

namespace fs = std::filesystem;
using bench::bestOf;
using bench::report;
using bench::timeCommand;
using bench::timeIt;

// A variable set to an empty string counts as unset, so the fallback stands in for it as well.
std::string envOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

// The fallback takes the same path as a set value: 200 becomes "200" and is read back by
// std::stoi, which throws on text that doesn't start with a number.
int envInt(const char* name, int fallback) {
    return std::stoi(envOr(name, std::to_string(fallback)));
}

// The bytes depend on the seed alone, so a run with the same sizes sends the same data again. One
// block of 1 MiB is refilled and written until the size is reached, so memory use doesn't grow
// with the file: 256 MiB takes 256 passes.
void writeRandomFile(const fs::path& path, std::size_t size, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::vector<std::uint64_t> block(1 << 17);  // 1 MiB
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::size_t left = size;
    while (left > 0) {
        for (auto& v : block)
            v = rng();
        // The last block is cut to what is left: a file of 1.5 MiB gets one full block and then
        // 524288 bytes.
        const std::size_t n = std::min(left, block.size() * sizeof(std::uint64_t));
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
        left -= n;
    }
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

// User and system CPU time of this process (all its threads) or of its
// waited-for children.
double cpuSeconds(int who) {
    struct rusage u {};
    getrusage(who, &u);
    // Seconds and microseconds are joined into one number: 1 s and 250000 us give 1.25.
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}

// Makes one shell word of any text. Inside single quotes the shell expands nothing, so curl gets
// its own [ ] and { } patterns untouched; a single quote in the text closes the quoting, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Where the measured server is and how to log in. The code appends paths straight to url, hence
// its closing slash. dataDir is the same root seen as a local folder, which listing() fills
// without going through WebDAV.
struct Server {
    std::string url;  // ends in "/"
    std::string user;
    std::string pass;
    fs::path dataDir;  // the folder the root serves
};

// Holds the input files, the credentials file for curl and the remote folders of one run.
// prepare() must come first, since the file lists and the curl configuration are empty until then;
// each transfer method then returns the seconds of one round.
class Bench {
public:
    Bench(Server server, fs::path scratch, int smallCount, std::size_t largeBytes, int repeats)
        : server_(std::move(server)),
          scratch_(std::move(scratch)),
          smallCount_(smallCount),
          largeBytes_(largeBytes),
          repeats_(repeats) {}

    // The order matters: each download reads what the upload before it left on the server, ours
    // from bench/ours and curl's from bench/curl. The small folders and the local copies are
    // deleted before the large file is measured, and the whole bench folder before the listing.
    void run() {
        prepare();
        for (int concurrency : {1, 4}) {
            const std::string c = "c" + std::to_string(concurrency);
            const double upOurs =
                bestOf(repeats_, [&] { return uploadOurs(smallFiles_, "small", concurrency); });
            const double upCurl =
                bestOf(repeats_, [&] { return curlUpload("small", smallPattern(), concurrency); });
            report("webdav.upload_" + std::to_string(smallCount_) + "x1MiB_" + c, upOurs, upCurl,
                   1.5);
            const double downOurs =
                bestOf(repeats_, [&] { return downloadOurs(smallNames_, "small", concurrency); });
            const double downCurl =
                bestOf(repeats_, [&] { return curlDownload("small", concurrency); });
            report("webdav.download_" + std::to_string(smallCount_) + "x1MiB_" + c, downOurs,
                   downCurl, 1.2);
        }
        // Fewer dirty pages for the rest of the run.
        for (const char* folder : {"bench/ours/small/", "bench/curl/small/"})
            raw("DELETE", folder);
        fs::remove_all(scratch_ / "out-ours");
        fs::remove_all(scratch_ / "out-curl");

        // One file moves over one connection whatever the concurrency: the
        // large file's figures at concurrency 4 are its transfer beside the
        // small files, so that set (201 files) is measured at 4 as a whole.
        const std::string large = largeLabel();
        // Taken in turns, so that a busy machine or the page cache's
        // write-back of the previous upload weighs on both sides alike.
        double upOurs = 1e9;
        // 1e9 seconds stands for "no figure yet"; the first round replaces it.
        double upCurl = 1e9;
        double cpuOurs = 1e9;
        double cpuCurl = 1e9;
        for (int r = 0; r < repeats_; ++r) {
            // The CPU counters only grow, so a round's cost is the difference of two readings.
            // This one covers all threads of the process, the hashing included wherever it runs.
            const double selfBefore = cpuSeconds(RUSAGE_SELF);
            upOurs = std::min(upOurs, uploadOurs({largeFile_}, "large", 1));
            cpuOurs = std::min(cpuOurs, cpuSeconds(RUSAGE_SELF) - selfBefore);
            // A child's CPU time is added to this counter once the child has been waited for, so
            // the second reading must come after the curl command has ended.
            const double childrenBefore = cpuSeconds(RUSAGE_CHILDREN);
            upCurl = std::min(upCurl, curlUploadOne(largeFile_, "large"));
            // Time and CPU each keep their own minimum, so the two printed figures may come from
            // different rounds.
            cpuCurl = std::min(cpuCurl, cpuSeconds(RUSAGE_CHILDREN) - childrenBefore);
        }
        report("webdav.upload_" + large + "_c1", upOurs, upCurl, 1.5);
        // Ours hashes the file beside sending it: on a machine with a core to
        // spare it costs about the sending alone, not the sending plus the
        // hashing; on one without, the hash's CPU time shows.
        const double md5sum = bestOf(repeats_, [&] {
            return timeCommand("md5sum " + shellQuote(largeFile_.string()) + " >/dev/null");
        });
        std::printf(
            "webdav upload of %s: ours %.3f s (CPU %.3f s), curl %.3f s (CPU %.3f s), "
            "md5sum alone %.3f s\n",
            large.c_str(), upOurs, cpuOurs, upCurl, cpuCurl, md5sum);
        const double downOurs =
            bestOf(repeats_, [&] { return downloadOurs({"large.bin"}, "large", 1); });
        const double downCurl =
            bestOf(repeats_, [&] { return curlDownloadOne("large", "large.bin"); });
        report("webdav.download_" + large + "_c1", downOurs, downCurl, 1.2);

        // The large file goes last in both lists, as it does in commaNames(), so ours and curl
        // start it after the small ones and work through the same order.
        std::vector<fs::path> all = smallFiles_;
        all.push_back(largeFile_);
        std::vector<std::string> allNames = smallNames_;
        allNames.push_back("large.bin");
        const double mixUpOurs = bestOf(repeats_, [&] { return uploadOurs(all, "mixed", 4); });
        const double mixUpCurl =
            bestOf(repeats_, [&] { return curlUpload("mixed", mixedPattern(), 4); });
        report("webdav.upload_" + std::to_string(smallCount_) + "x1MiB+" + large + "_c4", mixUpOurs,
               mixUpCurl, 1.5);
        const double mixDownOurs =
            bestOf(repeats_, [&] { return downloadOurs(allNames, "mixed", 4); });
        const double mixDownCurl = bestOf(repeats_, [&] { return curlDownload("mixed", 4, true); });
        report("webdav.download_" + std::to_string(smallCount_) + "x1MiB+" + large + "_c4",
               mixDownOurs, mixDownCurl, 1.2);
        // Deleting a collection takes everything below it along, so one request clears what both
        // sides uploaded.
        raw("DELETE", "bench/");
        listing();
    }

    // A no-op run's listing: every folder of a tree read once, beside one
    // curl that sends a depth-1 PROPFIND for each folder in turn on one
    // kept-alive connection. The tree is laid in the served folder directly.
    void listing() {
        // Folders get eight subfolders until this depth is reached. With 4 that makes 1 + 8 + 64 +
        // 512 + 4096 = 4681 folders, and with ten files in each, 46810 files.
        const int depth = envInt("WENDLEMARK_BENCH_WEBDAV_TREE_DEPTH", 4);
        const fs::path top = server_.dataDir / "bench-tree";
        std::vector<std::string> folders{""};
        // A breadth-first walk over a list that grows while it is read, hence the index instead of
        // an iterator: push_back may move the elements.
        for (std::size_t next = 0; next < folders.size(); ++next) {
            // A copy and not a reference, because the push_back calls below may reallocate the
            // vector while the name is still in use.
            const std::string folder = folders[next];
            fs::create_directories(top / folder);
            for (int f = 0; f < 10; ++f)
                std::ofstream(top / folder / ("file" + std::to_string(f) + ".txt"))
                    << std::string(64, 'x');
            // The depth of a folder follows from its path: "" is 0, "dir3" is 1 and "dir3/dir0",
            // with one slash, is 2. Folders at the full depth get files but no subfolders.
            const auto level =
                folder.empty()
                    ? 0
                    : 1 + static_cast<int>(std::count(folder.begin(), folder.end(), '/'));
            for (int d = 0; level < depth && d < 8; ++d)
                folders.push_back((folder.empty() ? "" : folder + "/") + "dir" + std::to_string(d));
        }
        // A second curl configuration beside the one with the credentials. Thousands of URLs would
        // make a very long command line, and the method and the Depth header given once hold for
        // all of them.
        const fs::path urls = scratch_ / "propfind.cfg";
        {
            std::ofstream out(urls);
            out << "request = \"PROPFIND\"\nheader = \"Depth: 1\"\n";
            for (const std::string& folder : folders)
                out << "url = \"" << server_.url << "bench-tree/" << folder
                    << (folder.empty() ? "" : "/") << "\"\n";
        }
        std::size_t listedFiles = 0;
        // The provider is made anew inside the timed part, so ours pays for its set-up in each
        // round just as curl pays for starting its process.
        const double ours = bestOf(repeats_, [&] {
            return bench::timeIt([&] {
                auto p = std::make_unique<WebDavProvider>(
                    WebDavConfig::create(server_.url, server_.user, server_.pass, "bench-tree"));
                listedFiles = p->list({}).size();
            });
        });
        const double base = bestOf(repeats_, [&] {
            return timeCommand(curlBase() + "-K " + shellQuote(urls.string()) + " >/dev/null");
        });
        fs::remove_all(top);
        // A listing that skipped folders would look fast, so the count is checked before the
        // figure is reported. The expected number counts files alone: 4681 folders must give 46810
        // entries.
        if (listedFiles != folders.size() * 10)
            throw std::runtime_error("the listing missed files");
        std::printf("webdav listing: %zu files in %zu folders\n", listedFiles, folders.size());
        report("webdav.list_noop", ours, base, 0.7);
    }

private:
    // Shifting by 20 turns bytes into whole MiB: 268435456 becomes "256MiB".
    std::string largeLabel() const { return std::to_string(largeBytes_ >> 20) + "MiB"; }
    // The small files as a numeric range that curl expands itself, for 200 files f[000-199].bin.
    // It must match the names prepare() gives them.
    std::string smallPattern() const {
        return (scratch_ / "in" / ("f[000-" + lastIndex() + "].bin")).string();
    }
    // The mixed set has no common numbering, so it is spelled out as a curl list in braces.
    std::string mixedPattern() const {
        return (scratch_ / "in" / ("{" + commaNames() + "}")).string();
    }
    // The index of the last small file, padded to three digits like the file names: 200 files give
    // "199", one file gives "000". The zeros also tell curl to pad the numbers of its range.
    std::string lastIndex() const {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%03d", smallCount_ - 1);
        return buf;
    }
    // Gives "f000.bin,f001.bin,large.bin" for two small files. The comma after each small name is
    // right even at the end, since large.bin follows.
    std::string commaNames() const {
        std::string s;
        for (const auto& n : smallNames_)
            s += n + ",";
        return s + "large.bin";
    }

    // Makes the local input, the credentials file and the remote folders. It appends to
    // smallNames_ and smallFiles_, so a second call on the same object would list the files twice.
    void prepare() {
        fs::create_directories(scratch_ / "in");
        for (int i = 0; i < smallCount_; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "f%03d.bin", i);
            smallNames_.push_back(name);
            smallFiles_.push_back(scratch_ / "in" / name);
            // The index is the seed, so no two small files are made from the same one; the large
            // file's seed, 12345, lies beyond the highest possible index, 999.
            writeRandomFile(smallFiles_.back(), 1 << 20, static_cast<unsigned>(i));
        }
        largeFile_ = scratch_ / "in" / "large.bin";
        writeRandomFile(largeFile_, largeBytes_, 12345);

        // curl reads the credentials from a file, never from its command line.
        curlConfig_ = scratch_ / "curl.cfg";
        {
            std::ofstream cfg(curlConfig_);
            cfg << "user = \"" << server_.user << ":" << server_.pass << "\"\n";
        }
        fs::permissions(curlConfig_, fs::perms::owner_read | fs::perms::owner_write);

        // Parents stand before their children, because MKCOL fails when the folder above doesn't
        // exist yet.
        for (const char* folder :
             {"bench/", "bench/ours/", "bench/curl/", "bench/ours/small/", "bench/ours/large/",
              "bench/ours/mixed/", "bench/curl/small/", "bench/curl/large/", "bench/curl/mixed/"}) {
            raw("MKCOL", folder);
        }
    }

    // Sends one request without a body, for making and deleting folders outside the timed parts.
    // The reply is dropped here, so a refused request isn't noticed at this point.
    void raw(const std::string& method, const std::string& path) {
        HttpRequest r;
        r.method = method;
        r.url = server_.url + path;
        r.headers.push_back({"authorization", basicAuthorization(server_.user, server_.pass)});
        http_.perform(r);
    }

    // Our uploads stay below bench/ours while curl's go to bench/curl, so neither side overwrites
    // or reads the other's files.
    std::unique_ptr<WebDavProvider> provider(const std::string& folder) const {
        return std::make_unique<WebDavProvider>(
            WebDavConfig::create(server_.url, server_.user, server_.pass, "bench/ours/" + folder));
    }

    // N workers take files from one shared queue, as the executor's transfer
    // tasks do.
    static void runPool(std::size_t count, int concurrency,
                        const std::function<void(std::size_t)>& job) {
        std::atomic<std::size_t> next{0};
        std::vector<std::thread> workers;
        std::exception_ptr failure;
        std::mutex failureMutex;
        for (int w = 0; w < concurrency; ++w) {
            workers.emplace_back([&] {
                // Fetching and raising the counter is one atomic step, so no index is handed out
                // twice. Each worker stops at the first number it draws that is not below count:
                // with 3 files and 4 workers, one of them may find nothing to do.
                for (std::size_t i = next++; i < count; i = next++) {
                    try {
                        job(i);
                    } catch (...) {
                        // An exception that left the thread function would end the process, so it
                        // is kept here and thrown again in the calling thread. The first one wins;
                        // the remaining indexes are still worked through.
                        std::lock_guard lock(failureMutex);
                        if (!failure)
                            failure = std::current_exception();
                    }
                }
            });
        }
        // The workers refer to the counter, the mutex and the failure on this stack frame, so all
        // must have ended before the function returns or throws.
        for (auto& t : workers)
            t.join();
        if (failure)
            std::rethrow_exception(failure);
    }

    // Uploads the files through one provider shared by all workers. The provider is made before
    // the clock starts, so its construction isn't counted, while opening each file and hashing it
    // are.
    double uploadOurs(const std::vector<fs::path>& files, const std::string& folder,
                      int concurrency) {
        auto p = provider(folder);
        return timeIt([&] {
            runPool(files.size(), concurrency, [&](std::size_t i) {
                const auto size = static_cast<std::int64_t>(fs::file_size(files[i]));
                HashingFileSource source(testkit::openForRead(files[i]),
                                         files[i].filename().string(), size);
                p->upload(source, {});
                // The figure is meant to include the MD5, so an upload that yields none fails the
                // run instead of passing for a fast one.
                if (!source.md5())
                    throw std::runtime_error("upload finished without a hash");
            });
        });
    }

    // Fetches the named files through one shared provider and writes them to disk, since curl's
    // baseline writes its files too. Each job has its own descriptor, so workers don't share a
    // file position.
    double downloadOurs(const std::vector<std::string>& names, const std::string& folder,
                        int concurrency) {
        const fs::path out = scratch_ / "out-ours";
        fs::create_directories(out);
        auto p = provider(folder);
        return timeIt([&] {
            runPool(names.size(), concurrency, [&](std::size_t i) {
                const std::string path = (out / names[i]).string();
                // O_TRUNC empties the copy of the round before, so the rounds can reuse the same
                // names.
                const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                if (fd < 0)
                    throw std::runtime_error("cannot write " + path);
                try {
                    p->openDownload(names[i],
                                    [&](const char* data, std::size_t size) {
                                        // write() may take fewer bytes than offered, so the rest
                                        // is offered again: of 16384 bytes with 10000 taken, the
                                        // next call starts 10000 further on with 6384 left.
                                        while (size > 0) {
                                            const ssize_t n = ::write(fd, data, size);
                                            if (n <= 0)
                                                throw std::runtime_error("write failed");
                                            data += n;
                                            size -= static_cast<std::size_t>(n);
                                        }
                                    },
                                    {});
                } catch (...) {
                    ::close(fd);
                    // The descriptor is closed on this path as well before the error goes on to
                    // runPool(), which keeps it for the caller.
                    throw;
                }
                ::close(fd);
            });
        });
    }

    // The common start of the curl commands; it ends in a space so that options can follow
    // directly. --fail turns an HTTP error status into a failing exit code, without which an error
    // page would count as a transfer.
    std::string curlBase() const {
        return "curl -sS --fail --no-progress-meter -K " + shellQuote(curlConfig_.string()) + " ";
    }
    // Empty for concurrency 1, where one curl process moves its files one after the other.
    static std::string parallel(int concurrency) {
        return concurrency > 1 ? "-Z --parallel-max " + std::to_string(concurrency) + " " : "";
    }

    // The target URL ends in a slash, which makes curl append the local file's name. One command
    // thus uploads the whole pattern, each file under its own name.
    double curlUpload(const std::string& folder, const std::string& localPattern, int concurrency) {
        return timeCommand(curlBase() + parallel(concurrency) + "-T " + shellQuote(localPattern) +
                           " " + shellQuote(server_.url + "bench/curl/" + folder + "/") +
                           " -o /dev/null");
    }

    double curlUploadOne(const fs::path& file, const std::string& folder) {
        return timeCommand(curlBase() + "-T " + shellQuote(file.string()) + " " +
                           shellQuote(server_.url + "bench/curl/" + folder + "/") +
                           " -o /dev/null");
    }

    // curl replaces #1 in the output name with the text its first pattern matched, which keeps the
    // copies apart: f[000-199].bin gives files named 000 to 199, the list in braces gives the full
    // names such as f000.bin.
    double curlDownload(const std::string& folder, int concurrency, bool withLarge = false) {
        const fs::path out = scratch_ / "out-curl";
        fs::create_directories(out);
        const std::string names =
            withLarge ? "{" + commaNames() + "}" : "f[000-" + lastIndex() + "].bin";
        return timeCommand(curlBase() + parallel(concurrency) +
                           shellQuote(server_.url + "bench/curl/" + folder + "/" + names) + " -o " +
                           shellQuote((out / "#1").string()));
    }

    // With no pattern in the URL there is nothing for #1 to stand for, so the output path is given
    // in full.
    double curlDownloadOne(const std::string& folder, const std::string& name) {
        const fs::path out = scratch_ / "out-curl";
        fs::create_directories(out);
        return timeCommand(curlBase() +
                           shellQuote(server_.url + "bench/curl/" + folder + "/" + name) + " -o " +
                           shellQuote((out / name).string()));
    }

    Server server_;
    fs::path scratch_;
    // From 1 to 1000, checked in main: the names have three digits for the index, so 999 is the
    // highest.
    int smallCount_;
    std::size_t largeBytes_;
    int repeats_;
    HttpClient http_;
    fs::path curlConfig_;
    // Local paths; smallNames_ holds the file names in the same order, so an index means the same
    // file in both.
    std::vector<fs::path> smallFiles_;
    std::vector<std::string> smallNames_;
    fs::path largeFile_;
};

// One response of the generated reply: a file of Apache's reply form, its
// numbers of fixed width so that every response has the same length.
std::string generatedResponse(int index) {
    // Seven digits hold indexes up to 9999999. A longer number would make its response longer than
    // the first one, from which serveMultistatus() works out the Content-Length.
    char number[16];
    std::snprintf(number, sizeof number, "%07d", index);
    return std::string(
               "<D:response "
               "xmlns:lp1=\"DAV:\">\n<D:href>/dav/big/file-") +
           number +
           ".txt</D:href>\n<D:propstat>\n<D:prop>\n<lp1:resourcetype/>\n"
           "<lp1:getcontentlength>" +
           number +
           "</lp1:getcontentlength>\n<lp1:getlastmodified>Tue, 15 Dec 2026 20:29:23 "
           "GMT</lp1:getlastmodified>\n<lp1:getetag>\"" +
           number +
           "-662b203907336\"</lp1:getetag>\n<D:supportedlock>\n<D:lockentry>\n<D:lockscope><D:"
           "exclusive/></D:lockscope>\n<D:locktype><D:write/></D:locktype>\n</D:lockentry>\n</"
           "D:supportedlock>\n<D:lockdiscovery/>\n</D:prop>\n<D:status>HTTP/1.1 200 "
           "OK</D:status>\n</D:propstat>\n</D:response>\n";
}

// Opens the reply with the folder's own response, a collection. Followed directly by the tail it
// is the whole answer to depth 0.
constexpr std::string_view kReplyHead =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<D:multistatus xmlns:D=\"DAV:\" "
    "xmlns:ns0=\"DAV:\">\n<D:response xmlns:lp1=\"DAV:\">\n<D:href>/dav/big/</D:href>\n"
    "<D:propstat>\n<D:prop>\n<lp1:resourcetype><D:collection/></lp1:resourcetype>\n"
    "</D:prop>\n<D:status>HTTP/1.1 200 OK</D:status>\n</D:propstat>\n</D:response>\n";
constexpr std::string_view kReplyTail = "</D:multistatus>\n";

// Sends all the bytes, however many calls that takes, and returns false once the connection fails.
// MSG_NOSIGNAL makes a closed peer an error return; otherwise SIGPIPE would end the server child.
bool sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The server child: every PROPFIND of depth 1 gets the whole generated
// reply, written as it is generated; depth 0 gets the folder's own response.
[[noreturn]] void serveMultistatus(int listenFd, int count) {
    // All responses have the length of the first, so the Content-Length is known before the reply
    // is generated: head + 3 times this size + tail for a count of 3.
    const std::size_t entryBytes = generatedResponse(0).size();
    const std::size_t bodyBytes =
        kReplyHead.size() + entryBytes * static_cast<std::size_t>(count) + kReplyTail.size();
    for (;;) {
        const int fd = ::accept(listenFd, nullptr, nullptr);
        if (fd < 0)
            continue;
        // Bytes received but not yet answered. They may hold part of a request or, after an
        // answer, the start of the next one.
        std::string head;
        char buf[4096];
        for (;;) {
            const std::size_t end = head.find("\r\n\r\n");
            if (end != std::string::npos) {
                std::size_t length = 0;
                const std::size_t at = head.find("ontent-length: ");
                if (at != std::string::npos)
                    length = std::strtoul(head.c_str() + at + 15, nullptr, 10);
                // The 4 is the empty line that ends the headers. With the headers ending at 200
                // and a body of 150 bytes, the request is complete at 354 bytes; until then the
                // loop goes on to recv().
                if (head.size() < end + 4 + length) {
                    // The request body (the PROPFIND document) is still coming.
                } else {
                    // The first letter is left out of the search, so both Depth and depth match.
                    const bool deep = head.find("epth: 1") != std::string::npos;
                    const std::size_t size =
                        deep ? bodyBytes : kReplyHead.size() + kReplyTail.size();
                    bool ok = sendAll(fd,
                                      "HTTP/1.1 207 Multi-Status\r\nContent-Type: text/xml; "
                                      "charset=\"utf-8\"\r\nContent-Length: " +
                                          std::to_string(size) + "\r\n\r\n") &&
                              sendAll(fd, kReplyHead);
                    // Responses are gathered into pieces of a little over 64 KiB, which saves a
                    // system call for each response and never holds the whole reply. The last
                    // index sends whatever is left.
                    std::string batch;
                    for (int i = 0; ok && deep && i < count; ++i) {
                        batch += generatedResponse(i);
                        if (batch.size() > (64u << 10) || i + 1 == count) {
                            ok = sendAll(fd, batch);
                            batch.clear();
                        }
                    }
                    if (ok)
                        ok = sendAll(fd, kReplyTail);
                    // Removes just the answered request, its headers and body, and keeps what came
                    // after it.
                    head.erase(0, end + 4 + length);
                    if (!ok)
                        break;
                    // Looks at the buffer again before reading: a further request may already be
                    // there in full, and recv() would then wait for bytes that the client has no
                    // reason to send.
                    continue;
                }
            }
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            head.append(buf, static_cast<std::size_t>(n));
        }
        ::close(fd);
    }
}

// Reads one memory field of this process from Linux's status file. A line such as "VmRSS:    1234
// kB" gives 1234 * 1024 = 1263616; the colon in the prefix keeps a longer field name from
// matching.
std::int64_t statusBytes(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::stoll(line.substr(prefix.size())) * 1024;  // kB
    }
    throw std::runtime_error(std::string("no ") + field + " in /proc/self/status");
}

// The server runs in a child process so that generating the reply adds nothing to the memory
// measured here. Returns the exit status of the program.
int multistatusMemory() {
    const int megabytes = envInt("WENDLEMARK_BENCH_WEBDAV_MULTISTATUS_MB", 50);
    // Megabytes are decimal here, 50 MB being 50000000 bytes, divided by the fixed length of one
    // response and rounded down. The multiplication is done in size_t, since an int would overflow
    // from 2148 MB on.
    const int count = static_cast<int>(static_cast<std::size_t>(megabytes) * 1000 * 1000 /
                                       generatedResponse(0).size());
    const int listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, which lets the system choose a free one; getsockname() then writes the
    // chosen port into addr for the URL below.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listenFd < 0 || ::bind(listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd, 16) != 0 ||
        ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        std::perror("webdav_bench: loopback server");
        return 1;
    }
    // The socket already listens before the fork, so a connection made before the child reaches
    // accept() waits in the queue instead of being refused.
    const pid_t child = ::fork();
    if (child == 0)
        serveMultistatus(listenFd, count);
    ::close(listenFd);
    int status = 0;
    try {
        const std::string url =
            "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/dav/";
        // The folder "big" below /dav/ matches the paths in the generated reply. The child looks
        // at no credentials, so any name and password do.
        WebDavProvider provider(WebDavConfig::create(url, "bench", "bench", "big"));
        provider.testConnection({});  // warms the client up
        // Resets the peak to the present size.
        std::ofstream("/proc/self/clear_refs") << "5";
        // Taken after the warm-up, so what the client's first request needs is already in this
        // figure and isn't charged to the listing.
        const std::int64_t idle = statusBytes("VmRSS");
        const auto entries = provider.list({});
        // Read after the listing, with its entries still held: the peak covers the finished list
        // as well as what reading and parsing the reply needed on the way.
        const std::int64_t peak = statusBytes("VmHWM");
        // The folder's own response isn't among the expected entries, so the number must equal
        // count exactly. A listing cut short would otherwise show a flattering peak.
        if (entries.size() != static_cast<std::size_t>(count))
            throw std::runtime_error("the listing has " + std::to_string(entries.size()) +
                                     " entries, not " + std::to_string(count));
        std::printf("webdav multistatus: %d entries, reply of %d MB, idle %" PRId64
                    " bytes, peak %" PRId64 " bytes\n",
                    count, megabytes, idle, peak);
        // The budget takes the place of a baseline, with a limit of 1.0: a growth of 48 MiB comes
        // to 0.75 of it.
        report("webdav.multistatus_" + std::to_string(megabytes) + "MB_peak_above_idle_bytes",
               static_cast<double>(peak - idle), 64.0 * 1024 * 1024, 1.0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "webdav_bench: %s\n", e.what());
        status = 1;
    }
    ::kill(child, SIGTERM);
    ::waitpid(child, nullptr, 0);
    return status;
}

}  // namespace
}  // namespace wendlemark

// Exit status 2 means missing or out-of-range settings, 1 a run that failed and 0 a finished one.
int main(int argc, char** argv) {
    using namespace wendlemark;
    // Decided before the server settings are read, since this mode brings its own server and needs
    // none of them.
    if (argc > 1 && std::string(argv[1]) == "--multistatus")
        return multistatusMemory();
    Server server{envOr("WENDLEMARK_WEBDAV_URL", ""), envOr("WENDLEMARK_WEBDAV_USER", ""),
                  envOr("WENDLEMARK_WEBDAV_PASS", ""), envOr("WENDLEMARK_WEBDAV_DATA_DIR", "")};
    if (server.url.empty() || server.dataDir.empty()) {
        std::fprintf(stderr,
                     "webdav_bench: WENDLEMARK_WEBDAV_URL or _DATA_DIR is not set (run "
                     "scripts/bench webdav)\n");
        return 2;
    }
    if (server.url.back() != '/')
        server.url += '/';
    const int smallCount = envInt("WENDLEMARK_BENCH_WEBDAV_FILES", 200);
    const int largeMiB = envInt("WENDLEMARK_BENCH_WEBDAV_LARGE_MIB", 256);
    const int repeats = envInt("WENDLEMARK_BENCH_REPEATS", 3);
    if (smallCount < 1 || smallCount > 1000 || largeMiB < 1) {
        std::fprintf(stderr,
                     "webdav_bench: 1 to 1000 small files and a large file of at least 1 MiB\n");
        return 2;
    }
    // The process id in the name keeps two runs at the same time out of each other's files.
    const std::filesystem::path scratch =
        std::filesystem::path(bench::scratchDir()) / ("webdav-bench-" + std::to_string(::getpid()));
    std::error_code ec;
    int status = 0;
    try {
        // The size is widened before the shift, because 2048 MiB shifted as an int would overflow.
        // The Bench is a temporary and is gone at the end of this statement, before its folder is
        // removed.
        Bench(server, scratch, smallCount, static_cast<std::size_t>(largeMiB) << 20, repeats).run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "webdav_bench: %s\n", e.what());
        status = 1;
    }
    // Runs after a failure too. With the error code given, a file that can't be removed doesn't
    // throw, and the status of the run stands.
    std::filesystem::remove_all(scratch, ec);
    return status;
}
