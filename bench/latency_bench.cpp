// Whole sync runs through the sync_run tool over a link with a real round
// trip (bench/delayed-link: the test servers run in a network namespace of
// their own behind it, bound to its address). Per server kind, each cell the
// median of WENDLEMARK_BENCH_LATENCY_REPEATS (3) runs into fresh folders:
// - a first push of N files (500) of 1-64 KiB in 20 folders at concurrency 4;
// - the no-op push after it;
// - a two-way run after 20 files were edited locally and 20 others remotely;
// - a pull of the tree into an empty folder with a fresh index;
// - a push of one file of WENDLEMARK_BENCH_LATENCY_BIG_MIB (32) MiB.
// Every run is checked: its report (status, files transferred) and the
// server's own disk against the local folder, byte for byte.
// Baselines, measured in the same run:
// - the round-trip floor: the fewest round trips the protocol needs for what
//   the run has to do, one transfer lane carrying a quarter of the files
//   (roundsFor below counts them), times the round trip measured over the
//   link, plus the cost of a session (SFTP: an `sftp -b` that only logs in)
//   and, for the large file, the time a raw TCP stream takes to carry it;
// - the plain client of the protocol moving the same bytes where there is
//   one (curl -T / curl -o, curl with our signed headers for S3, four
//   `sftp -b` clients); for S3 also the no-op's listing and the two-way
//   run's listing, PUTs and GETs by curl, which carry the store's own time
//   for each request that the floor leaves out.
// Usage: latency_bench SYNC_RUN KIND... (servers and link as bench/run sets
// them up for the row's `delayed-link=`).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "http/http_client.h"
#include "http/http_request.h"
#include "local/local_folder.h"
#include "provider/hashing_file_source.h"
#include "s3/s3_client.h"
#include "s3/s3_provider.h"
#include "server_specs.h"
#include "services/sync/provider_factory.h"

namespace fs = std::filesystem;
using namespace wendlemark;

namespace {

constexpr int kLanes = 4;
constexpr int kFolders = 20;
constexpr int kEdits = 20;

const auto env = bench::serverVariable;

void writeRandom(const fs::path& path, std::size_t size, std::mt19937_64& rng) {
    fs::create_directories(path.parent_path());
    std::string bytes(size, '\0');
    for (auto& b : bytes)
        b = static_cast<char>(rng());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 == 1 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

int lanes(int n) {
    return (n + kLanes - 1) / kLanes;
}

std::string relName(int i) {
    char folder[32];
    std::snprintf(folder, sizeof folder, "folder-%02d", i % kFolders);
    return std::string(folder) + "/file-" + std::to_string(i) + ".bin";
}

// The link as bench/delayed-link measured it.
struct Link {
    double rtt = 0;        // idle
    double rttLoaded = 0;  // while a bulk transfer runs
    double raw32 = 0;      // a raw TCP connection carrying 32 MiB and answered
};

Link probeLink() {
    const std::string command = env("WENDLEMARK_BENCH_LINK");
    if (command.empty())
        throw std::runtime_error("no delayed link: run it through bench/run (delayed-link=)");
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error("cannot run " + command);
    char line[256] = {};
    const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
    if (::pclose(pipe) != 0 || !got)
        throw std::runtime_error("the link probe failed");
    Link link;
    if (std::sscanf(line, "rtt_idle=%lf rtt_load=%lf raw_32MiB=%lf", &link.rtt, &link.rttLoaded,
                    &link.raw32) != 3)
        throw std::runtime_error(std::string("unexpected probe output: ") + line);
    return link;
}

using bench::webdavMkcol;
using bench::withSlash;

void webdavMkcols(const std::string& path) {
    std::string sofar;
    std::stringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '/')) {
        sofar += (sofar.empty() ? "" : "/") + part;
        webdavMkcol(sofar);
    }
}

// Where the server keeps what the remote path `prefix/rel` holds.
fs::path serverFile(ProviderKind kind, const std::string& prefix, const std::string& rel) {
    if (kind == ProviderKind::webdav)
        return fs::path(env("WENDLEMARK_WEBDAV_DATA_DIR")) / prefix / rel;
    if (kind == ProviderKind::sftp)
        return fs::path(env("WENDLEMARK_SFTP_BASE_PATH")) / prefix / rel;
    return fs::path(env("WENDLEMARK_S3_DATA_DIR")) / env("WENDLEMARK_S3_BUCKET") / prefix /
           (rel + "._S3rver_object");
}

std::vector<std::string> localFiles(const fs::path& root) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.is_regular_file())
            out.push_back(fs::relative(e.path(), root).generic_string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The server's disk holds exactly the local folder's files, byte for byte
// (the metadata folder and the S3 store's side files aside).
void checkServer(ProviderKind kind, const std::string& prefix, const fs::path& local,
                 const std::string& what) {
    const std::vector<std::string> files = localFiles(local);
    for (const auto& rel : files) {
        const fs::path there = serverFile(kind, prefix, rel);
        if (!fs::exists(there) || bench::readWholeFile(there) != bench::readWholeFile(local / rel))
            throw std::runtime_error(what + ": the server's " + there.string() +
                                     " differs from the local file");
    }
    const fs::path root = serverFile(kind, prefix, "");
    const fs::path top = kind == ProviderKind::s3 ? root.parent_path() : root;
    std::size_t count = 0;
    for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory() && name == ".wendlemark") {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file())
            continue;
        if (kind != ProviderKind::s3 || name.ends_with("._S3rver_object"))
            ++count;
    }
    if (count != files.size())
        throw std::runtime_error(what + ": the server holds " + std::to_string(count) +
                                 " files, the local folder " + std::to_string(files.size()));
}

struct RunResult {
    double wall = 0;
    nlohmann::json report;
};

class Bench {
public:
    Bench(ProviderKind kind, std::string syncRun, fs::path scratch, Link link)
        : kind_(kind),
          name_(toName(kind)),
          syncRun_(std::move(syncRun)),
          scratch_(std::move(scratch)),
          link_(link),
          factory_(ProviderFactorySettings{(scratch_ / "known_hosts").string()}) {
        fs::create_directories(scratch_);
    }

    void run(int files, int bigMib, int repeats);

private:
    ProviderKind kind_;
    std::string name_;
    std::string syncRun_;
    fs::path scratch_;
    Link link_;
    ProviderFactory factory_;

    RunResult syncRun(const fs::path& local, const std::string& prefix, const fs::path& index,
                      const std::string& direction);
    void expectTransferred(const RunResult& r, int files, const std::string& what);
    void editRemote(const std::string& prefix, const fs::path& edits, int from);
    std::string sftpClient();
    double sftpLanes(const std::string& name, int files,
                     const std::function<std::string(int)>& command);
    double sessionCost();
    double clientPush(const fs::path& tree, int files, const std::string& folder);
    double clientPull(const std::string& prefix, int files, const fs::path& into);
    double clientBig(const fs::path& file, const std::string& folder);
    double clientS3Listing(const std::string& folder);
    double clientS3TwoWay(const fs::path& edits, const std::string& folder, const fs::path& into);
    double curlConfigRun(const fs::path& config, int parallel);
    void writeS3Config(std::ofstream& cfg, const std::string& method, const std::string& key,
                       const std::string& file, bool upload);
    void writeS3Call(std::ofstream& cfg, S3Client::Call call, const std::string& file, bool upload);
};

RunResult Bench::syncRun(const fs::path& local, const std::string& prefix, const fs::path& index,
                         const std::string& direction) {
    const fs::path spec = scratch_ / (name_ + ".spec.json");
    std::ofstream(spec, std::ios::trunc)
        << bench::specJson(bench::serverSpec(kind_, prefix)).dump(2);
    fs::permissions(spec, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path out = scratch_ / (name_ + ".stdout");
    const fs::path err = scratch_ / (name_ + ".stderr");
    const std::string command =
        bench::shellQuote(syncRun_) + " " + bench::shellQuote(local.string()) + " " +
        bench::shellQuote(spec.string()) + " " + bench::shellQuote(index.string()) + " " +
        direction + " " + std::to_string(kLanes) + " --known-hosts " +
        bench::shellQuote((scratch_ / "known_hosts").string()) + " >" +
        bench::shellQuote(out.string()) + " 2>" + bench::shellQuote(err.string());
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error(name_ + " " + direction + ": sync_run failed: " +
                                 bench::readWholeFile(err) + bench::readWholeFile(out));
    RunResult r;
    r.report = nlohmann::json::parse(bench::readWholeFile(out));
    std::istringstream lines(bench::readWholeFile(err));
    std::string line;
    bool found = false;
    while (std::getline(lines, line)) {
        if (line.rfind("wall: ", 0) == 0) {
            r.wall = std::stod(line.substr(6));
            found = true;
        }
    }
    if (!found)
        throw std::runtime_error(name_ + ": sync_run printed no wall time");
    return r;
}

void Bench::expectTransferred(const RunResult& r, int files, const std::string& what) {
    const auto status = r.report.value("status", std::string());
    const int transferred = r.report.value("filesTransferred", -1);
    const auto conflicts = r.report.value("conflicts", nlohmann::json::array());
    if (status != "ok" || transferred != files || !conflicts.empty())
        throw std::runtime_error(name_ + " " + what + ": status " + status + ", " +
                                 std::to_string(transferred) + " files transferred (expected " +
                                 std::to_string(files) + "), " + std::to_string(conflicts.size()) +
                                 " conflicts");
}

// Another device's edits: uploads through a provider of our own, untimed.
void Bench::editRemote(const std::string& prefix, const fs::path& edits, int from) {
    auto provider = factory_.buildProvider(bench::serverSpec(kind_, prefix));
    const LocalFolder folder(edits.string());
    for (int i = from; i < from + kEdits; ++i) {
        auto file = std::make_shared<const LocalReadFile>(folder.openRead(relName(i)));
        HashingFileSource source(file, relName(i), file->facts().size);
        provider->upload(source, {});
    }
    ProviderFactory::disposeProvider(std::move(provider));
}

std::string Bench::sftpClient() {
    return "sftp -q -i " + bench::shellQuote(env("WENDLEMARK_SFTP_KEY_DIR") + "/openssh") +
           " -o BatchMode=yes -o IdentitiesOnly=yes -o StrictHostKeyChecking=accept-new" +
           " -o UserKnownHostsFile=" + bench::shellQuote((scratch_ / "sftp_known_hosts").string()) +
           " -o Compression=no -o LogLevel=ERROR -P " + env("WENDLEMARK_SFTP_PORT");
}

std::string sftpDestination() {
    return " " + env("WENDLEMARK_SFTP_USER") + "@" + env("WENDLEMARK_SFTP_HOST");
}

// What a session costs before its first request: a TCP connection for HTTP;
// for SFTP, an `sftp -b` that logs in and leaves (key exchange, login, the
// subsystem), the least of three.
double Bench::sessionCost() {
    if (kind_ != ProviderKind::sftp)
        return link_.rtt;
    const fs::path batch = scratch_ / "batch-empty";
    std::ofstream(batch, std::ios::trunc) << "";
    return bench::bestOf(3, [&] {
        return bench::timeCommand(sftpClient() + " -b " + bench::shellQuote(batch.string()) +
                                  sftpDestination() + " >/dev/null");
    });
}

double Bench::curlConfigRun(const fs::path& config, int parallel) {
    fs::permissions(config, fs::perms::owner_read | fs::perms::owner_write);
    return bench::timeCommand(
        "curl -sS --no-progress-meter --fail --noproxy '*' --parallel --parallel-max " +
        std::to_string(parallel) + " -K " + bench::shellQuote(config.string()));
}

void Bench::writeS3Config(std::ofstream& cfg, const std::string& method, const std::string& key,
                          const std::string& file, bool upload) {
    S3Client::Call call;
    call.method = method;
    call.key = key;
    if (upload)
        call.headers = {{"Content-Type", "application/octet-stream"}};
    call.payloadHash = std::string(kUnsignedPayload);
    writeS3Call(cfg, std::move(call), file, upload);
}

// The call's key is relative to the bucket root; signed by our signer.
void Bench::writeS3Call(std::ofstream& cfg, S3Client::Call call, const std::string& file,
                        bool upload) {
    auto provider = factory_.buildProvider(bench::serverSpec(kind_, ""));
    auto& s3 = dynamic_cast<S3Provider&>(*provider);
    call.bucket = s3.config().bucket;
    if (!call.key.empty())
        call.key = s3.objectKey(call.key);
    const HttpRequest request = s3.client().signedRequest(call, std::chrono::system_clock::now());
    cfg << "url = " << bench::cfgQuoted(request.url) << "\npath-as-is\n";
    for (const auto& h : request.headers)
        cfg << "header = " << bench::cfgQuoted(h.name + ": " + h.value) << "\n";
    // curl -T asks for 100 Continue before any body and so waits a round
    // trip per PUT; the provider sends none, nor does curl here.
    if (upload)
        cfg << "header = \"Expect:\"\nupload-file = " << bench::cfgQuoted(file)
            << "\noutput = \"/dev/null\"\n";
    else
        cfg << "output = " << bench::cfgQuoted(file) << "\n";
    ProviderFactory::disposeProvider(std::move(provider));
}

// S3: the listing a no-op needs, one ListObjects page of the folder as the
// provider asks for it, by curl on a connection of its own: the round trips
// with the store's own time for the page and the page's delivery.
double Bench::clientS3Listing(const std::string& folder) {
    const fs::path config = scratch_ / "list-curl.cfg";
    std::ofstream cfg(config, std::ios::trunc);
    S3Client::Call call;
    call.query = {{"delimiter", ""}, {"max-keys", "1000"}, {"prefix", folder + "/"}};
    writeS3Call(cfg, std::move(call), "/dev/null", false);
    cfg.close();
    return curlConfigRun(config, 1);
}

// S3: the requests of a two-way run after 20 + 20 edits, by curl: the
// listing, then 20 PUTs and 20 GETs four at a time.
double Bench::clientS3TwoWay(const fs::path& edits, const std::string& folder,
                             const fs::path& into) {
    fs::remove_all(into);
    fs::create_directories(into);
    const double listing = clientS3Listing(folder);
    const fs::path config = scratch_ / "two-way-curl.cfg";
    std::ofstream cfg(config, std::ios::trunc);
    for (int i = kEdits; i < 2 * kEdits; ++i) {
        if (i > kEdits)
            cfg << "next\n";
        writeS3Config(cfg, "PUT", folder + "/f" + std::to_string(i - kEdits),
                      (edits / relName(i)).string(), true);
        cfg << "next\n";
        writeS3Config(cfg, "GET", folder + "/f" + std::to_string(i),
                      (into / ("f" + std::to_string(i))).string(), false);
    }
    cfg.close();
    return listing + curlConfigRun(config, kLanes);
}

// Four `sftp -b` clients at once, as the transfer lanes: client c runs the
// batch commands of files c, c + 4, ...; the time until the last ends.
double Bench::sftpLanes(const std::string& name, int files,
                        const std::function<std::string(int)>& command) {
    std::string shell;
    for (int c = 0; c < kLanes; ++c) {
        const fs::path batch = scratch_ / ("batch-" + name + "-" + std::to_string(c));
        std::ofstream out(batch, std::ios::trunc);
        for (int i = c; i < files; i += kLanes)
            out << command(i) << "\n";
        out.close();
        shell += sftpClient() + " -b " + bench::shellQuote(batch.string()) + sftpDestination() +
                 " >/dev/null & p" + std::to_string(c) + "=$!; ";
    }
    for (int c = 0; c < kLanes; ++c)
        shell += (c == 0 ? "wait $p" : " && wait $p") + std::to_string(c);
    return bench::timeCommand("sh -c " + bench::shellQuote(shell));
}

// The plain client putting the same files into one folder (made untimed).
double Bench::clientPush(const fs::path& tree, int files, const std::string& folder) {
    if (kind_ == ProviderKind::sftp) {
        const std::string base = env("WENDLEMARK_SFTP_BASE_PATH");
        fs::create_directories(fs::path(base) / folder);
        fs::permissions(fs::path(base) / folder, fs::perms::all, fs::perm_options::add);
        return sftpLanes("put", files, [&](int i) {
            return "put \"" + (tree / relName(i)).string() + "\" \"" + base + "/" + folder + "/f" +
                   std::to_string(i) + "\"";
        });
    }
    const fs::path config = scratch_ / "push-curl.cfg";
    std::ofstream cfg(config, std::ios::trunc);
    if (kind_ == ProviderKind::webdav)
        webdavMkcols(folder);
    // Every PUT without Expect: 100-continue, as the provider sends them
    // (writeS3Call says why).
    for (int i = 0; i < files; ++i) {
        if (i > 0)
            cfg << "next\n";
        const std::string file = (tree / relName(i)).string();
        if (kind_ == ProviderKind::webdav) {
            cfg << "user = "
                << bench::cfgQuoted(env("WENDLEMARK_WEBDAV_USER") + ":" +
                                    env("WENDLEMARK_WEBDAV_PASS"))
                << "\nurl = "
                << bench::cfgQuoted(withSlash(env("WENDLEMARK_WEBDAV_URL")) + folder + "/f" +
                                    std::to_string(i))
                << "\nheader = \"Expect:\"\nupload-file = " << bench::cfgQuoted(file)
                << "\noutput = \"/dev/null\"\n";
        } else {
            writeS3Config(cfg, "PUT", folder + "/f" + std::to_string(i), file, true);
        }
    }
    cfg.close();
    return curlConfigRun(config, kLanes);
}

// The plain client fetching the pushed tree's files, the listing given.
double Bench::clientPull(const std::string& prefix, int files, const fs::path& into) {
    fs::remove_all(into);
    fs::create_directories(into);
    if (kind_ == ProviderKind::sftp) {
        const std::string base = env("WENDLEMARK_SFTP_BASE_PATH");
        return sftpLanes("get", files, [&](int i) {
            return "get \"" + base + "/" + prefix + "/" + relName(i) + "\" \"" +
                   (into / ("f" + std::to_string(i))).string() + "\"";
        });
    }
    const fs::path config = scratch_ / "pull-curl.cfg";
    std::ofstream cfg(config, std::ios::trunc);
    for (int i = 0; i < files; ++i) {
        if (i > 0)
            cfg << "next\n";
        const std::string file = (into / ("f" + std::to_string(i))).string();
        if (kind_ == ProviderKind::webdav) {
            cfg << "user = "
                << bench::cfgQuoted(env("WENDLEMARK_WEBDAV_USER") + ":" +
                                    env("WENDLEMARK_WEBDAV_PASS"))
                << "\nurl = "
                << bench::cfgQuoted(withSlash(env("WENDLEMARK_WEBDAV_URL")) + prefix + "/" +
                                    relName(i))
                << "\noutput = " << bench::cfgQuoted(file) << "\n";
        } else {
            writeS3Config(cfg, "GET", prefix + "/" + relName(i), file, false);
        }
    }
    cfg.close();
    return curlConfigRun(config, kLanes);
}

double Bench::clientBig(const fs::path& file, const std::string& folder) {
    if (kind_ == ProviderKind::sftp) {
        const std::string base = env("WENDLEMARK_SFTP_BASE_PATH");
        fs::create_directories(fs::path(base) / folder);
        fs::permissions(fs::path(base) / folder, fs::perms::all, fs::perm_options::add);
        const fs::path batch = scratch_ / "batch-big";
        std::ofstream(batch, std::ios::trunc)
            << "put \"" << file.string() << "\" \"" << base << "/" << folder << "/big\"\n";
        return bench::timeCommand(sftpClient() + " -b " + bench::shellQuote(batch.string()) +
                                  sftpDestination() + " >/dev/null");
    }
    const fs::path config = scratch_ / "big-curl.cfg";
    std::ofstream cfg(config, std::ios::trunc);
    if (kind_ == ProviderKind::webdav) {
        webdavMkcols(folder);
        cfg << "user = "
            << bench::cfgQuoted(env("WENDLEMARK_WEBDAV_USER") + ":" + env("WENDLEMARK_WEBDAV_PASS"))
            << "\nurl = "
            << bench::cfgQuoted(withSlash(env("WENDLEMARK_WEBDAV_URL")) + folder + "/big")
            << "\nheader = \"Expect:\"\nupload-file = " << bench::cfgQuoted(file.string())
            << "\noutput = \"/dev/null\"\n";
    } else {
        writeS3Config(cfg, "PUT", folder + "/big", file.string(), true);
    }
    cfg.close();
    return curlConfigRun(config, 1);
}

// The fewest round trips each run needs after its session is up, one
// transfer lane carrying a quarter of the files (a lane's requests wait for
// each other; the lanes run side by side):
// - WebDAV: a depth-1 PROPFIND per folder (the root, then the folders four
//   at a time); one PUT or GET per file; before a push's uploads, the layout
//   marker's PUT and a MKCOL per new folder; after them, a depth-1 PROPFIND
//   per folder that received files, for the tokens.
// - SFTP: a stat of the base path; per folder an opendir and then its
//   readdirs and close sent together (2); per file an open and then the
//   writes (or reads), close and rename together (2); a mkdir per new
//   folder; the marker as a file.
// - S3: one ListObjectsV2 page (1,000 keys); one PUT or GET per file; the
//   marker's PUT before a push.
// The large file adds the time of the raw stream, which carries its one
// transfer request and its answer.
struct Rounds {
    int push = 0, noop = 0, twoWay = 0, pull = 0, big = 0;
};

Rounds roundsFor(ProviderKind kind, int files) {
    const int folders = std::min(files, kFolders);
    const int touched = std::min(kEdits, folders);
    Rounds r;
    if (kind == ProviderKind::webdav) {
        const int listing = 1 + lanes(folders);
        r.noop = listing;
        r.push = 1 + 1 + lanes(folders) + lanes(files) + lanes(folders);
        r.twoWay = listing + lanes(kEdits) + lanes(kEdits) + lanes(touched);
        r.pull = listing + lanes(files);
        r.big = 1 + 1 + 1;  // listing, marker, the token's PROPFIND
    } else if (kind == ProviderKind::sftp) {
        const int listing = 1 + 2 + 2 * lanes(folders);
        r.noop = listing;
        r.push = 1 + 2 + 2 + lanes(folders) + 2 * lanes(files);
        r.twoWay = listing + 2 * lanes(kEdits) + 2 * lanes(kEdits);
        r.pull = listing + 2 * lanes(files);
        r.big = 1 + 2 + 2 + 1;  // stat, listing, marker, the open
    } else {
        r.noop = 1;
        r.push = 1 + 1 + lanes(files);
        r.twoWay = 1 + lanes(kEdits) + lanes(kEdits);
        r.pull = 1 + lanes(files);
        r.big = 1 + 1;  // listing, marker
    }
    return r;
}

void Bench::run(int files, int bigMib, int repeats) {
    const std::string base = "latency-" + std::to_string(::getpid());
    const double session = sessionCost();
    const Rounds rounds = roundsFor(kind_, files);
    const double rtt = link_.rtt;
    // The raw stream's own connect is the session's; its answer the
    // request's round trip.
    const double bigWire = link_.raw32 * bigMib / 32.0 - rtt;
    std::map<std::string, double> floors = {
        {"first_push", session + rounds.push * rtt},
        {"noop", session + rounds.noop * rtt},
        {"two_way_20_20_edits", session + rounds.twoWay * rtt},
        {"pull_into_empty", session + rounds.pull * rtt},
        {"one_big_upload", session + rounds.big * rtt + bigWire}};
    std::map<std::string, std::vector<double>> ours;
    std::map<std::string, std::vector<double>> client;

    std::mt19937_64 rng(42);
    const fs::path tree = scratch_ / "tree";
    fs::remove_all(tree);
    for (int i = 0; i < files; ++i)
        writeRandom(tree / relName(i), 1024 + rng() % (63 * 1024 + 1), rng);
    const fs::path bigTree = scratch_ / "big";
    fs::remove_all(bigTree);
    writeRandom(bigTree / "big.bin", static_cast<std::size_t>(bigMib) << 20, rng);

    for (int rep = 0; rep < repeats; ++rep) {
        const std::string r = base + "/r" + std::to_string(rep);
        const std::string prefix = r + "/ours";
        if (kind_ == ProviderKind::webdav)
            webdavMkcols(prefix);
        const fs::path local = scratch_ / ("local-" + std::to_string(rep));
        fs::remove_all(local);
        fs::copy(tree, local, fs::copy_options::recursive);
        const fs::path index = scratch_ / ("index-" + std::to_string(rep) + ".db");

        RunResult push = syncRun(local, prefix, index, "push");
        expectTransferred(push, files, "first push");
        checkServer(kind_, prefix, local, name_ + " first push");
        ours["first_push"].push_back(push.wall);

        RunResult noop = syncRun(local, prefix, index, "push");
        expectTransferred(noop, 0, "no-op");
        ours["noop"].push_back(noop.wall);

        // 20 files edited here, 20 others by another device.
        const fs::path remoteEdits = scratch_ / ("remote-edits-" + std::to_string(rep));
        fs::remove_all(remoteEdits);
        for (int i = 0; i < kEdits && i < files; ++i)
            writeRandom(local / relName(i), 1024 + rng() % 4096, rng);
        for (int i = kEdits; i < 2 * kEdits && i < files; ++i)
            writeRandom(remoteEdits / relName(i), 1024 + rng() % 4096, rng);
        editRemote(prefix, remoteEdits, kEdits);
        RunResult twoWay = syncRun(local, prefix, index, "twoWay");
        expectTransferred(twoWay, 2 * kEdits, "two-way");
        for (int i = kEdits; i < 2 * kEdits; ++i) {
            if (bench::readWholeFile(local / relName(i)) !=
                bench::readWholeFile(remoteEdits / relName(i)))
                throw std::runtime_error(name_ + " two-way: " + relName(i) + " not pulled");
        }
        checkServer(kind_, prefix, local, name_ + " two-way");
        ours["two_way_20_20_edits"].push_back(twoWay.wall);

        const fs::path empty = scratch_ / ("pulled-" + std::to_string(rep));
        fs::remove_all(empty);
        fs::create_directories(empty);
        RunResult pull =
            syncRun(empty, prefix, scratch_ / ("pull-" + std::to_string(rep) + ".db"), "pull");
        expectTransferred(pull, files, "pull");
        checkServer(kind_, prefix, empty, name_ + " pull");
        ours["pull_into_empty"].push_back(pull.wall);

        const std::string bigPrefix = r + "/big";
        if (kind_ == ProviderKind::webdav)
            webdavMkcols(bigPrefix);
        RunResult big =
            syncRun(bigTree, bigPrefix, scratch_ / ("big-" + std::to_string(rep) + ".db"), "push");
        expectTransferred(big, 1, "large upload");
        checkServer(kind_, bigPrefix, bigTree, name_ + " large upload");
        ours["one_big_upload"].push_back(big.wall);

        client["first_push"].push_back(clientPush(tree, files, r + "/client"));
        client["pull_into_empty"].push_back(
            clientPull(prefix, files, scratch_ / ("client-pull-" + std::to_string(rep))));
        client["one_big_upload"].push_back(clientBig(bigTree / "big.bin", r + "/client-big"));
        if (kind_ == ProviderKind::s3) {
            client["noop"].push_back(clientS3Listing(r + "/client"));
            client["two_way_20_20_edits"].push_back(clientS3TwoWay(
                remoteEdits, r + "/client", scratch_ / ("client-two-way-" + std::to_string(rep))));
        }
        std::printf(
            "%s: repeat %d: push %.3f s, no-op %.3f s, two-way %.3f s, pull %.3f s, "
            "%d MiB %.3f s\n",
            name_.c_str(), rep + 1, push.wall, noop.wall, twoWay.wall, pull.wall, bigMib, big.wall);
        std::fflush(stdout);
        fs::remove_all(local);
        fs::remove_all(empty);
    }
    const std::string clientName = kind_ == ProviderKind::sftp ? "sftp" : "curl";
    std::printf("%s: session %.3f s; floors (s):", name_.c_str(), session);
    for (const auto& [cell, floor] : floors)
        std::printf(" %s %.3f", cell.c_str(), floor);
    std::printf("\n");
    const std::string n = std::to_string(files);
    for (const auto& [cell, times] : ours) {
        const std::string figure =
            "latency." + name_ + "_" + cell +
            (cell == "one_big_upload" ? "_" + std::to_string(bigMib) + "MiB" : "_" + n + "files");
        bench::report(figure + "_vs_floor", median(times), floors[cell], 1.25);
        if (client.contains(cell))
            bench::report(figure + "_vs_" + clientName, median(times), median(client[cell]), 1.25);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: latency_bench SYNC_RUN KIND...\n");
        return 2;
    }
    try {
        const int files = bench::envInt("WENDLEMARK_BENCH_LATENCY_FILES", 500);
        const int bigMib = bench::envInt("WENDLEMARK_BENCH_LATENCY_BIG_MIB", 32);
        const int repeats = bench::envInt("WENDLEMARK_BENCH_LATENCY_REPEATS", 3);
        const Link link = probeLink();
        std::printf("link: round trip %.1f ms idle, %.1f ms under load; 32 MiB raw %.3f s\n",
                    link.rtt * 1000, link.rttLoaded * 1000, link.raw32);
        // A link that queues under load would measure the link, not us.
        if (link.rttLoaded > 2 * link.rtt)
            throw std::runtime_error("the link's round trip doubles under load");
        const fs::path scratch =
            fs::path(bench::scratchDir()) / ("latency-" + std::to_string(::getpid()));
        fs::create_directories(scratch);
        for (int i = 2; i < argc; ++i) {
            const auto kind = providerKindFromName(argv[i]);
            if (!kind || *kind == ProviderKind::github)
                throw std::runtime_error(std::string("unknown kind ") + argv[i]);
            Bench(*kind, argv[1], scratch / argv[i], link).run(files, bigMib, repeats);
        }
        fs::remove_all(scratch);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "latency bench failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
