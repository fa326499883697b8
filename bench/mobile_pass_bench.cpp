// The mobile background pass over many unchanged pairings against the WebDAV
// test server, beside the sum of the sync_run tool's no-op runs of the same
// pairings on the same index, measured in the same run.
//
// The fixture: P pairings (default 20) of N small files each (default 5,000)
// in 50 folders, stored as push pairings of one WebDAV account in a fresh
// application database, their credentials in an in-memory keychain. A first
// pass uploads everything (its time is shown, not compared); then each
// repeat times one no-op pass (opening both databases, reading every
// account, setting, pairing and credential, running and recording every
// pairing) and the P sync_run runs, each by the wall time the tool reports
// for its run (building the provider to disposing of it). Best of R repeats
// (default 3). Goal: the pass at most 1.2 times the sum.
//
// Usage: mobile_pass_bench SYNC_RUN SPEC.json (the test server's
// specification as scripts/test-servers/start prints it; bench/run starts
// the server). WENDLEMARK_BENCH_MOBILE_PAIRINGS, _FILES and
// WENDLEMARK_BENCH_REPEATS shrink it for a quick check.
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "data/app_database.h"
#include "data/memory_secrets_backend.h"
#include "http/http_client.h"
#include "http/http_request.h"
#include "services/sync/mobile_background_task.h"
#include "util/errors.h"
#include "util/sqlite.h"

namespace fs = std::filesystem;
using namespace wendlemark;
using Json = nlohmann::ordered_json;

namespace {

Json readJson(const fs::path& path) {
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return Json::parse(in);
}

// The remote folder a pairing syncs into; a WebDAV root must exist first.
void makeRemoteFolder(const Json& spec, const std::string& prefix) {
    HttpClient http;
    HttpRequest request;
    request.method = "MKCOL";
    std::string base = spec["settings"]["baseUrl"].get<std::string>();
    if (base.empty() || base.back() != '/')
        base += '/';
    request.url = base + prefix + "/";
    request.headers.push_back(
        {"authorization", basicAuthorization(spec["settings"]["username"].get<std::string>(),
                                             spec["secrets"]["password"].get<std::string>())});
    const HttpResponse response = http.perform(request);
    if (response.status != 201 && response.status != 405)
        throw std::runtime_error("MKCOL " + prefix + " answered " +
                                 std::to_string(response.status));
}

void makeFiles(const fs::path& root, int count, int seed) {
    for (int i = 0; i < count; ++i) {
        const fs::path dir = root / ("folder-" + std::to_string(i % 50));
        fs::create_directories(dir);
        std::ofstream(dir / ("file-" + std::to_string(i) + ".txt"))
            << "pairing " << seed << " file " << i
            << std::string(static_cast<std::size_t>(i % 200), '.');
    }
}

double syncRunSeconds(const std::string& command, const fs::path& errFile) {
    bench::timeCommand(command);
    std::ifstream in(errFile);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("wall: ", 0) == 0)
            return std::stod(line.substr(6));
    }
    throw std::runtime_error("sync_run printed no wall time (" + errFile.string() + ")");
}

int runBench(const std::string& syncRun, const fs::path& specFile) {
    const int pairings = bench::envInt("WENDLEMARK_BENCH_MOBILE_PAIRINGS", 20);
    const int files = bench::envInt("WENDLEMARK_BENCH_MOBILE_FILES", 5000);
    const int repeats = bench::envInt("WENDLEMARK_BENCH_REPEATS", 3);
    const Json server = readJson(specFile);

    const fs::path scratch =
        fs::path(bench::scratchDir()) / ("mobile-pass-" + std::to_string(::getpid()));
    const fs::path support = scratch / "support";
    fs::create_directories(support);

    auto keychain = std::make_shared<MemorySecretsBackend>();
    FieldValues secrets;
    for (const auto& [id, value] : server["secrets"].items())
        secrets.set(id, value.get<std::string>());
    keychain->setItem(SecretsStore::itemKey("dav"), SecretsStore::encodeItem(secrets));

    std::vector<std::string> commands;
    std::vector<fs::path> errFiles;
    {
        AppDatabase db(sqlite::Database((support / kAppDatabaseFileName).string()));
        Account account{
            .id = "dav", .label = "Bench", .kind = ProviderKind::webdav, .settings = {}};
        for (const auto& [id, value] : server["settings"].items())
            account.settings[id] = value.get<std::string>();
        db.insertAccount(account);
        const std::string base = "mobile-bench-" + std::to_string(::getpid());
        makeRemoteFolder(server, base);
        for (int p = 0; p < pairings; ++p) {
            const std::string id = "pairing-" + std::to_string(p);
            const std::string prefix = base + "/" + id;
            const fs::path local = scratch / "folders" / id;
            makeFiles(local, files, p);
            makeRemoteFolder(server, prefix);
            db.insertPairing(Pairing{.id = id,
                                     .name = id,
                                     .localPath = local.string(),
                                     .accountId = "dav",
                                     .remotePrefix = prefix,
                                     .direction = "push",
                                     .scheduleKind = ScheduleKind::interval,
                                     .intervalMinutes = 15,
                                     .paused = false,
                                     .concurrency = 4});
            // sync_run runs without filter rules; so do the stored pairings.
            db.replaceFilterRules(id, {});

            Json spec = server;
            spec["remotePrefix"] = prefix;
            const fs::path pairingSpec = scratch / (id + ".spec.json");
            std::ofstream(pairingSpec) << spec.dump(2);
            fs::permissions(pairingSpec, fs::perms::owner_read | fs::perms::owner_write);
            const fs::path err = scratch / (id + ".stderr");
            commands.push_back(bench::shellQuote(syncRun) + " " +
                               bench::shellQuote(local.string()) + " " +
                               bench::shellQuote(pairingSpec.string()) + " " +
                               bench::shellQuote((support / "sync_index.db").string()) +
                               " push 4 --pairing " + bench::shellQuote(id) + " --known-hosts " +
                               bench::shellQuote((support / "known_hosts").string()) +
                               " >/dev/null 2>" + bench::shellQuote(err.string()));
            errFiles.push_back(err);
        }
        db.close();
    }

    const MobileSyncEnvironment env{
        support, SecretsStore(keychain),
        ProviderFactory(ProviderFactorySettings{(support / "known_hosts").string()})};
    const auto pass = [&] {
        if (!runMobileSyncCycle(env))
            throw std::runtime_error("the pass did not complete");
    };
    const double first = bench::timeIt(pass);
    {
        AppDatabase db(sqlite::Database((support / kAppDatabaseFileName).string()));
        for (int p = 0; p < pairings; ++p) {
            const auto report = db.lastReport("pairing-" + std::to_string(p));
            if (!report || report->status != SyncStatus::ok || report->filesTransferred != files) {
                throw std::runtime_error("the first pass did not upload pairing " +
                                         std::to_string(p));
            }
        }
        db.close();
    }
    std::printf("first pass: %d pairings of %d files uploaded in %.2f s\n", pairings, files, first);

    double bestPass = 1e300;
    double bestSum = 1e300;
    for (int r = 0; r < repeats; ++r) {
        double sum = 0;
        for (std::size_t p = 0; p < commands.size(); ++p)
            sum += syncRunSeconds(commands[p], errFiles[p]);
        bestSum = std::min(bestSum, sum);
        bestPass = std::min(bestPass, bench::timeIt(pass));
    }
    {
        AppDatabase db(sqlite::Database((support / kAppDatabaseFileName).string()));
        const auto report = db.lastReport("pairing-0");
        if (!report || report->filesTransferred != 0 || report->status != SyncStatus::ok)
            throw std::runtime_error("a timed pass was not a no-op");
        db.close();
    }
    std::printf("no-op pass %.3f s, sum of %d sync_run no-op runs %.3f s\n", bestPass, pairings,
                bestSum);
    bench::report("mobile_pass.noop_" + std::to_string(pairings) + "x" + std::to_string(files),
                  bestPass, bestSum, 1.2);
    std::error_code ec;
    fs::remove_all(scratch, ec);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: mobile_pass_bench SYNC_RUN SPEC.json\n");
        return 2;
    }
    int status = 1;
    // The in-memory keychain answers through the event loop, as the real one does.
    QTimer::singleShot(0, &app, [&] {
        try {
            status = runBench(argv[1], argv[2]);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "mobile_pass_bench: %s\n", errorText(e).c_str());
            status = 1;
        }
        QCoreApplication::exit(0);
    });
    QCoreApplication::exec();
    return status;
}
