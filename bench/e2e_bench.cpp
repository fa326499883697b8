// Whole sync runs through the sync_run tool against each real test server:
// - a first push of N files of 1-64 KiB in nested folders (default 2000) at
//   concurrency 4, beside the plain client of that protocol moving the same
//   bytes at the same concurrency (curl -T for WebDAV, curl with our signed
//   headers for S3, four `sftp -b` clients for SFTP), like the provider
//   benchmarks' baselines;
// - the following no-op run, beside the provider's own listing of the same
//   tree (a fresh provider, connecting included) plus the local scan,
//   measured in the same run;
// - a pull of the tree into an empty folder with a fresh index, beside the
//   same client fetching the same files at the same concurrency (curl -o,
//   curl with our signed headers for S3, four `sftp -b` clients), the
//   listing given; the pulled folder is checked byte for byte;
// - for SFTP, also the no-op run over a tree of 200,000 small files in 2,000
//   folders (largeNoop below), beside the listing alone plus the scan alone.
// Our figures are the wall time that sync_run reports for the run itself
// (building the provider to disposing of it), without the tool's start-up.
// Usage: e2e_bench SYNC_RUN KIND... (the servers' variables in the
// environment, as bench/run sets them). WENDLEMARK_BENCH_E2E_FILES
// shrinks N for a quick check, WENDLEMARK_BENCH_E2E_NOOP_FILES the large tree.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "e2e_fixture.h"
#include "filter/filter_evaluator.h"
#include "http/http_client.h"
#include "http/http_request.h"
#include "local/local_scan.h"
#include "s3/s3_client.h"
#include "s3/s3_provider.h"
#include "server_specs.h"
#include "services/sync/provider_factory.h"

namespace fs = std::filesystem;
using namespace wendlemark;

namespace {

const auto env = bench::serverVariable;

using Fixture = bench::SmallFileTree;

using bench::webdavMkcol;
using bench::withSlash;

std::string flatName(std::size_t i) {
    return "file-" + std::to_string(i) + ".bin";
}

double curlConfigRun(const fs::path& config, int concurrency) {
    return bench::timeCommand(
        "curl -sS --no-progress-meter --fail --noproxy '*' --parallel --parallel-max " +
        std::to_string(concurrency) + " -K " + bench::shellQuote(config.string()));
}

// curl -T of every file into one folder, one curl process, 4 at a time.
double webdavBaseline(const Fixture& f, const fs::path& scratch, const std::string& folder) {
    webdavMkcol(folder);
    const fs::path config = scratch / "webdav-curl.cfg";
    {
        std::ofstream cfg(config, std::ios::trunc);
        for (std::size_t i = 0; i < f.files.size(); ++i) {
            if (i > 0)
                cfg << "next\n";
            cfg << "user = "
                << bench::cfgQuoted(env("WENDLEMARK_WEBDAV_USER") + ":" +
                                    env("WENDLEMARK_WEBDAV_PASS"))
                << "\n";
            cfg << "url = "
                << bench::cfgQuoted(withSlash(env("WENDLEMARK_WEBDAV_URL")) + folder + "/" +
                                    flatName(i))
                << "\n";
            cfg << "upload-file = " << bench::cfgQuoted(f.files[i].string()) << "\n";
            cfg << "output = \"/dev/null\"\n";
        }
    }
    fs::permissions(config, fs::perms::owner_read | fs::perms::owner_write);
    return curlConfigRun(config, 4);
}

// curl PUT of every object with the headers our signer made for it.
double s3Baseline(const Fixture& f, const fs::path& scratch, const ProviderFactory& factory,
                  const std::string& prefix) {
    auto provider = factory.buildProvider(bench::serverSpec(ProviderKind::s3, prefix));
    auto& s3 = dynamic_cast<S3Provider&>(*provider);
    const fs::path config = scratch / "s3-curl.cfg";
    {
        std::ofstream cfg(config, std::ios::trunc);
        const auto now = std::chrono::system_clock::now();
        for (std::size_t i = 0; i < f.files.size(); ++i) {
            S3Client::Call call;
            call.method = "PUT";
            call.bucket = s3.config().bucket;
            call.key = s3.objectKey(flatName(i));
            call.headers = {{"Content-Type", "application/octet-stream"}};
            call.payloadHash = std::string(kUnsignedPayload);
            const HttpRequest request = s3.client().signedRequest(call, now);
            if (i > 0)
                cfg << "next\n";
            cfg << "url = " << bench::cfgQuoted(request.url) << "\npath-as-is\n";
            for (const auto& h : request.headers)
                cfg << "header = " << bench::cfgQuoted(h.name + ": " + h.value) << "\n";
            cfg << "upload-file = " << bench::cfgQuoted(f.files[i].string()) << "\n";
            cfg << "output = \"/dev/null\"\n";
        }
    }
    fs::permissions(config, fs::perms::owner_read | fs::perms::owner_write);
    ProviderFactory::disposeProvider(std::move(provider));
    return curlConfigRun(config, 4);
}

std::string urlPath(const std::string& rel) {
    std::string out;
    for (const char c : rel) {
        if (c == ' ')
            out += "%20";
        else
            out += c;
    }
    return out;
}

// The same client fetching every pushed file (their paths known), 4 at a time.
double pullBaseline(ProviderKind kind, const Fixture& f, const fs::path& scratch,
                    const ProviderFactory& factory, const std::string& prefix,
                    const fs::path& into) {
    fs::create_directories(into);
    if (kind == ProviderKind::sftp) {
        const std::string client =
            "sftp -q -i " + bench::shellQuote(env("WENDLEMARK_SFTP_KEY_DIR") + "/openssh") +
            " -o BatchMode=yes -o IdentitiesOnly=yes -o StrictHostKeyChecking=accept-new" +
            " -o UserKnownHostsFile=" + bench::shellQuote((scratch / "sftp_known_hosts").string()) +
            " -o Compression=no -o LogLevel=ERROR -P " + env("WENDLEMARK_SFTP_PORT");
        const std::string destination =
            " " + env("WENDLEMARK_SFTP_USER") + "@" + env("WENDLEMARK_SFTP_HOST");
        std::string command;
        for (int c = 0; c < 4; ++c) {
            const fs::path batch = scratch / ("batch-get-" + std::to_string(c));
            std::ofstream out(batch);
            for (std::size_t i = static_cast<std::size_t>(c); i < f.files.size(); i += 4)
                out << "get \"" << env("WENDLEMARK_SFTP_BASE_PATH") << "/" << prefix << "/"
                    << fs::relative(f.files[i], f.root).generic_string() << "\" \""
                    << (into / flatName(i)).string() << "\"\n";
            out.close();
            command += client + " -b " + bench::shellQuote(batch.string()) + destination +
                       " >/dev/null & p" + std::to_string(c) + "=$!; ";
        }
        for (int c = 0; c < 4; ++c)
            command += (c == 0 ? "wait $p" : " && wait $p") + std::to_string(c);
        return bench::timeCommand("sh -c " + bench::shellQuote(command));
    }
    const fs::path config = scratch / "pull-curl.cfg";
    {
        std::ofstream cfg(config, std::ios::trunc);
        std::unique_ptr<RemoteProvider> provider;
        if (kind == ProviderKind::s3)
            provider = factory.buildProvider(bench::serverSpec(ProviderKind::s3, prefix));
        const auto now = std::chrono::system_clock::now();
        for (std::size_t i = 0; i < f.files.size(); ++i) {
            const std::string rel = fs::relative(f.files[i], f.root).generic_string();
            if (i > 0)
                cfg << "next\n";
            if (kind == ProviderKind::webdav) {
                cfg << "user = "
                    << bench::cfgQuoted(env("WENDLEMARK_WEBDAV_USER") + ":" +
                                        env("WENDLEMARK_WEBDAV_PASS"))
                    << "\nurl = "
                    << bench::cfgQuoted(withSlash(env("WENDLEMARK_WEBDAV_URL")) + prefix + "/" +
                                        urlPath(rel))
                    << "\n";
            } else {
                auto& s3 = dynamic_cast<S3Provider&>(*provider);
                S3Client::Call call;
                call.method = "GET";
                call.bucket = s3.config().bucket;
                call.key = s3.objectKey(rel);
                call.payloadHash = std::string(kUnsignedPayload);
                const HttpRequest request = s3.client().signedRequest(call, now);
                cfg << "url = " << bench::cfgQuoted(request.url) << "\npath-as-is\n";
                for (const auto& h : request.headers)
                    cfg << "header = " << bench::cfgQuoted(h.name + ": " + h.value) << "\n";
            }
            cfg << "output = " << bench::cfgQuoted((into / flatName(i)).string()) << "\n";
        }
        if (provider)
            ProviderFactory::disposeProvider(std::move(provider));
    }
    fs::permissions(config, fs::perms::owner_read | fs::perms::owner_write);
    return curlConfigRun(config, 4);
}

// Four `sftp -b` clients, each putting a quarter of the files into one folder.
double sftpBaseline(const Fixture& f, const fs::path& scratch, const std::string& folder) {
    const std::string base = env("WENDLEMARK_SFTP_BASE_PATH");
    const std::string client =
        "sftp -q -i " + bench::shellQuote(env("WENDLEMARK_SFTP_KEY_DIR") + "/openssh") +
        " -o BatchMode=yes -o IdentitiesOnly=yes -o StrictHostKeyChecking=accept-new" +
        " -o UserKnownHostsFile=" + bench::shellQuote((scratch / "sftp_known_hosts").string()) +
        " -o Compression=no -o LogLevel=ERROR -P " + env("WENDLEMARK_SFTP_PORT");
    const std::string destination =
        " " + env("WENDLEMARK_SFTP_USER") + "@" + env("WENDLEMARK_SFTP_HOST");
    {
        // Not timed: the folder the clients share (its parent exists: the push made it).
        const fs::path batch = scratch / "batch-mkdir";
        std::ofstream(batch) << "-mkdir \"" << base << "/" << folder << "\"\n";
        bench::timeCommand(client + " -b " + bench::shellQuote(batch.string()) + destination +
                           " >/dev/null 2>&1");
    }
    constexpr int kClients = 4;
    std::string command;
    for (int c = 0; c < kClients; ++c) {
        const fs::path batch = scratch / ("batch-" + std::to_string(c));
        std::ofstream out(batch);
        for (std::size_t i = static_cast<std::size_t>(c); i < f.files.size(); i += kClients)
            out << "put \"" << f.files[i].string() << "\" \"" << base << "/" << folder << "/"
                << flatName(i) << "\"\n";
        out.close();
        command += client + " -b " + bench::shellQuote(batch.string()) + destination +
                   " >/dev/null & p" + std::to_string(c) + "=$!; ";
    }
    for (int c = 0; c < kClients; ++c)
        command += (c == 0 ? "wait $p" : " && wait $p") + std::to_string(c);
    return bench::timeCommand("sh -c " + bench::shellQuote(command));
}

void benchKind(ProviderKind kind, const std::string& syncRun, const Fixture& f,
               const fs::path& scratch) {
    const std::string name(toName(kind));
    const std::string base = "e2e-bench-" + std::to_string(::getpid());
    const std::string ours = base + "/ours";
    const ProviderFactory factory(ProviderFactorySettings{(scratch / "known_hosts").string()});
    // The remote root, made as a user would before the timed runs: a push
    // would create it, but then the first push would time its folders too.
    if (kind == ProviderKind::webdav) {
        webdavMkcol(base);
        webdavMkcol(ours);
    }
    const fs::path specFile = scratch / (name + ".spec.json");
    std::ofstream(specFile) << bench::specJson(bench::serverSpec(kind, ours)).dump(2);
    fs::permissions(specFile, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path index = scratch / (name + ".index.db");
    const std::string run =
        bench::shellQuote(syncRun) + " " + bench::shellQuote(f.root.string()) + " " +
        bench::shellQuote(specFile.string()) + " " + bench::shellQuote(index.string()) +
        " push 4 --known-hosts " + bench::shellQuote((scratch / "known_hosts").string()) +
        " >/dev/null 2>" + bench::shellQuote((scratch / (name + ".stderr")).string());

    // The run's own wall time as sync_run reports it: from building the
    // provider to disposing of it, without the process's start-up.
    const fs::path errFile = scratch / (name + ".stderr");
    auto timedRun = [&] {
        bench::timeCommand(run);
        std::ifstream in(errFile);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("wall: ", 0) == 0)
                return std::stod(line.substr(6));
        }
        throw std::runtime_error(name + ": sync_run printed no wall time");
    };
    const double push = timedRun();
    const double noop = timedRun();

    // The provider's listing of the same tree (connecting included, as in the
    // run) and the local scan, measured now.
    double list = 0;
    std::size_t listed = 0;
    {
        auto provider = factory.buildProvider(bench::serverSpec(kind, ours));
        list = bench::timeIt([&] { listed = provider->list({}).size(); });
        ProviderFactory::disposeProvider(std::move(provider));
    }
    if (listed != f.files.size())
        throw std::runtime_error(name + ": " + std::to_string(listed) +
                                 " files listed after the push");
    const FilterEvaluator evaluator;
    const double scan = bench::timeIt([&] { scanLocalFiltered(f.root.string(), evaluator); });

    // A pull of the pushed tree into an empty folder, checked byte for byte,
    // and the same files fetched by the plain client.
    const fs::path pulled = scratch / (name + "-pulled");
    fs::create_directories(pulled);
    const std::string pullRun =
        bench::shellQuote(syncRun) + " " + bench::shellQuote(pulled.string()) + " " +
        bench::shellQuote(specFile.string()) + " " +
        bench::shellQuote((scratch / (name + ".pull-index.db")).string()) +
        " pull 4 --known-hosts " + bench::shellQuote((scratch / "known_hosts").string()) +
        " >/dev/null 2>" + bench::shellQuote(errFile.string());
    double pull = 0;
    {
        bench::timeCommand(pullRun);
        std::ifstream in(errFile);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("wall: ", 0) == 0)
                pull = std::stod(line.substr(6));
        }
    }
    for (const fs::path& file : f.files) {
        const fs::path there = pulled / fs::relative(file, f.root);
        if (fs::file_size(there) != fs::file_size(file) ||
            bench::readWholeFile(there) != bench::readWholeFile(file))
            throw std::runtime_error(name + ": pulled " + there.string() + " differs");
    }
    const double pullClient =
        pullBaseline(kind, f, scratch, factory, ours, scratch / (name + "-client-pulled"));

    double baseline = 0;
    if (kind == ProviderKind::webdav)
        baseline = webdavBaseline(f, scratch, base + "/curl");
    else if (kind == ProviderKind::s3)
        baseline = s3Baseline(f, scratch, factory, base + "/curl");
    else
        baseline = sftpBaseline(f, scratch, base + "/sftp");

    const std::string n = std::to_string(f.files.size());
    std::printf(
        "%s: first push %.3f s (%s %.3f s for the same %.1f MiB), no-op run %.3f s "
        "(listing %.3f s + local scan %.3f s)\n",
        name.c_str(), push, kind == ProviderKind::sftp ? "sftp" : "curl", baseline,
        static_cast<double>(f.bytes) / (1024 * 1024), noop, list, scan);
    bench::report("e2e." + name + "_first_push_" + n + "files_c4", push, baseline, 2.0);
    bench::report("e2e." + name + "_noop_run_" + n + "files_c4", noop, list + scan, 1.5);
    std::printf("%s: pull into an empty folder %.3f s (%s %.3f s)\n", name.c_str(), pull,
                kind == ProviderKind::sftp ? "sftp" : "curl", pullClient);
    bench::report("e2e." + name + "_pull_into_empty_" + n + "files_c4", pull, pullClient, 1.5);
}

// The no-op run over a large tree (WENDLEMARK_BENCH_E2E_NOOP_FILES, 200,000
// files of 0-63 bytes, 100 to a folder in 2,000 folders), after a push that
// put it there; beside the provider's listing alone (a fresh provider,
// connecting included) plus the local scan alone, each the best of three;
// also one `sftp -b` batch with an `ls -l` of every folder and `find
// -printf` of the tree, and the run's peak resident size.
void largeNoop(const std::string& syncRun, const fs::path& scratch, const ProviderFactory& factory,
               const std::string& base) {
    const int files = bench::envInt("WENDLEMARK_BENCH_E2E_NOOP_FILES", 200000);
    const fs::path tree = scratch / "large";
    bench::makeFileTree(tree.string(), files);
    const std::string prefix = base + "/large";
    const fs::path specFile = scratch / "sftp-large.spec.json";
    std::ofstream(specFile)
        << bench::specJson(bench::serverSpec(ProviderKind::sftp, prefix)).dump(2);
    fs::permissions(specFile, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path errFile = scratch / "sftp-large.stderr";
    const std::string run = bench::shellQuote(syncRun) + " " + bench::shellQuote(tree.string()) +
                            " " + bench::shellQuote(specFile.string()) + " " +
                            bench::shellQuote((scratch / "sftp-large.index.db").string()) +
                            " push 4 --known-hosts " +
                            bench::shellQuote((scratch / "known_hosts").string()) + " >" +
                            bench::shellQuote((scratch / "sftp-large.report.json").string()) +
                            " 2>" + bench::shellQuote(errFile.string());
    auto wall = [&] {
        std::ifstream in(errFile);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("wall: ", 0) == 0)
                return std::stod(line.substr(6));
        }
        throw std::runtime_error("sftp: sync_run printed no wall time");
    };
    const bench::Measured pushed = bench::measureCommand(run);
    const double push = wall();
    const nlohmann::json pushReport =
        nlohmann::json::parse(bench::readWholeFile(scratch / "sftp-large.report.json"));
    if (pushReport.value("filesTransferred", 0) != files)
        throw std::runtime_error("sftp: the large push transferred " +
                                 pushReport.value("filesTransferred", nlohmann::json()).dump() +
                                 " files");
    double noop = 1e9;
    std::int64_t noopRss = 0;
    for (int i = 0; i < 3; ++i) {
        const bench::Measured m = bench::measureCommand(run);
        const nlohmann::json report =
            nlohmann::json::parse(bench::readWholeFile(scratch / "sftp-large.report.json"));
        if (report.value("filesTransferred", -1) != 0)
            throw std::runtime_error("sftp: the large no-op run transferred files");
        noop = std::min(noop, wall());
        noopRss = std::max(noopRss, m.peakRssBytes);
    }
    std::size_t listed = 0;
    const double list = bench::bestOf(3, [&] {
        auto provider = factory.buildProvider(bench::serverSpec(ProviderKind::sftp, prefix));
        const double t = bench::timeIt([&] { listed = provider->list({}).size(); });
        ProviderFactory::disposeProvider(std::move(provider));
        return t;
    });
    if (listed != static_cast<std::size_t>(files))
        throw std::runtime_error("sftp: " + std::to_string(listed) + " of the large tree listed");
    const FilterEvaluator evaluator;
    const double scan = bench::bestOf(
        3, [&] { return bench::timeIt([&] { scanLocalFiltered(tree.string(), evaluator); }); });

    // The plain tools: every folder's `ls -l` in one `sftp -b` batch, and find.
    const fs::path batch = scratch / "batch-ls-large";
    {
        std::ofstream out(batch);
        const std::string remote = env("WENDLEMARK_SFTP_BASE_PATH") + "/" + prefix;
        out << "ls -l \"" << remote << "\"\n";
        for (const auto& entry : fs::recursive_directory_iterator(tree)) {
            if (entry.is_directory())
                out << "ls -l \"" << remote << "/"
                    << fs::relative(entry.path(), tree).generic_string() << "\"\n";
        }
    }
    const double sftpLs = bench::timeCommand(
        "sftp -q -i " + bench::shellQuote(env("WENDLEMARK_SFTP_KEY_DIR") + "/openssh") +
        " -o BatchMode=yes -o IdentitiesOnly=yes -o StrictHostKeyChecking=accept-new" +
        " -o UserKnownHostsFile=" + bench::shellQuote((scratch / "sftp_known_hosts").string()) +
        " -o Compression=no -o LogLevel=ERROR -P " + env("WENDLEMARK_SFTP_PORT") + " -b " +
        bench::shellQuote(batch.string()) + " " + env("WENDLEMARK_SFTP_USER") + "@" +
        env("WENDLEMARK_SFTP_HOST") + " >/dev/null");
    const double find = bench::timeCommand("find " + bench::shellQuote(tree.string()) +
                                           " -printf '%P %s %T@\\n' >/dev/null");

    const std::string n = std::to_string(files);
    std::printf(
        "sftp: %s files in %d folders: first push %.3f s (peak %.1f MiB); no-op run %.3f s, peak "
        "resident %.1f MiB (listing alone %.3f s + local scan alone %.3f s; one `sftp -b` with an "
        "`ls -l` of every folder %.3f s, find %.3f s)\n",
        n.c_str(), (files + 99) / 100, push, static_cast<double>(pushed.peakRssBytes) / 1048576.0,
        noop, static_cast<double>(noopRss) / 1048576.0, list, scan, sftpLs, find);
    bench::report(
        "e2e.sftp_noop_run_" + n + "files_in_" + std::to_string((files + 99) / 100) + "folders_c4",
        noop, list + scan, 1.0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: e2e_bench SYNC_RUN KIND...\n");
        return 2;
    }
    try {
        const char* count = std::getenv("WENDLEMARK_BENCH_E2E_FILES");
        const int files = count != nullptr && *count != '\0' ? std::atoi(count) : 2000;
        const fs::path scratch =
            fs::path(bench::scratchDir()) / ("e2e-" + std::to_string(::getpid()));
        fs::create_directories(scratch);
        // The pulls' figures hang on what an fsync costs there.
        std::printf("e2e: scratch folder %s: %s\n", scratch.string().c_str(),
                    bench::fileSystemOf(scratch).c_str());
        const Fixture fixture = bench::makeSmallFileTree(scratch / "tree", files);
        for (int i = 2; i < argc; ++i) {
            const auto kind = providerKindFromName(argv[i]);
            if (!kind || *kind == ProviderKind::github)
                throw std::runtime_error(std::string("unknown kind ") + argv[i]);
            benchKind(*kind, argv[1], fixture, scratch);
            if (*kind == ProviderKind::sftp) {
                const ProviderFactory factory(
                    ProviderFactorySettings{(scratch / "known_hosts").string()});
                largeNoop(argv[1], scratch, factory, "e2e-bench-" + std::to_string(::getpid()));
            }
        }
        fs::remove_all(scratch);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "e2e bench failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
