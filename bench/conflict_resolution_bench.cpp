// Conflict resolution on a worker against the WebDAV test server: 1,000
// conflicts of 4 KiB resolved as keepMine (upload of the copy to the file's
// path, the local copy moved over the file, the remote copy deleted), beside
// the provider's own 1,000 uploads and 1,000 deletes of the same sizes on the
// same server. Ours includes building and disposing of the provider on the
// worker and handing the result to the main thread. Best of a few runs, each
// on a fresh fixture.
//
// WENDLEMARK_BENCH_CONFLICT_ROWS (1000), WENDLEMARK_BENCH_REPEATS (3).
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "local/local_folder.h"
#include "provider/hashing_file_source.h"
#include "services/sync/provider_workers.h"
#include "services/sync/worker_registry.h"
#include "wait_for.h"

namespace fs = std::filesystem;
using namespace wendlemark;

namespace {

constexpr std::size_t kFileBytes = 4096;

std::string requiredEnv(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value)
        throw std::runtime_error(std::string(name) + " is not set; start the WebDAV test server");
    return value;
}

ProviderSpec webDavSpec() {
    ProviderSpec spec;
    spec.kind = ProviderKind::webdav;
    spec.settings = {{"baseUrl", requiredEnv("WENDLEMARK_WEBDAV_URL")},
                     {"username", requiredEnv("WENDLEMARK_WEBDAV_USER")}};
    spec.secrets = {{"password", requiredEnv("WENDLEMARK_WEBDAV_PASS")}};
    return spec;
}

std::string content(std::mt19937& rng) {
    std::string bytes(kFileBytes, '\0');
    for (char& c : bytes)
        c = static_cast<char>(rng());
    return bytes;
}

void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

void upload(RemoteProvider& provider, const LocalFolder& folder, const std::string& localRelPath,
            const std::string& remoteRelPath) {
    auto file = std::make_shared<const LocalReadFile>(folder.openRead(localRelPath));
    HashingFileSource source(file, remoteRelPath, file->facts().size);
    provider.upload(source, {});
}

std::string copyName(int i) {
    return std::to_string(i) + " (conflict from bench on 2026-01-01).txt";
}

// One run's fixture below `dir`: for each of `rows` conflicts, the file and
// its copy locally and remotely under "<set>/", for the resolution (set
// "ours") and for the baseline (set "base").
struct Fixture {
    fs::path root;
    std::vector<ConflictRow> rows;
};

Fixture makeFixture(RemoteProvider& provider, const fs::path& root, int rows, int run) {
    fs::remove_all(root);
    std::mt19937 rng(static_cast<unsigned>(run));
    Fixture fixture{root, {}};
    for (const char* set : {"ours", "base"}) {
        for (int i = 0; i < rows; ++i) {
            const std::string dir = std::string(set) + "/";
            writeFile(root / (dir + std::to_string(i) + ".txt"), content(rng));
            writeFile(root / (dir + copyName(i)), content(rng));
        }
    }
    const LocalFolder folder(root.string());
    for (const char* set : {"ours", "base"}) {
        for (int i = 0; i < rows; ++i) {
            const std::string file = std::string(set) + "/" + std::to_string(i) + ".txt";
            const std::string copy = std::string(set) + "/" + copyName(i);
            upload(provider, folder, file, file);
            upload(provider, folder, copy, copy);
            if (std::string(set) == "ours")
                fixture.rows.push_back(ConflictRow{i + 1, file, copy});
        }
    }
    return fixture;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    try {
        const int rows = bench::envInt("WENDLEMARK_BENCH_CONFLICT_ROWS", 1000);
        const int repeats = bench::envInt("WENDLEMARK_BENCH_REPEATS", 3);
        const fs::path scratch =
            fs::path(bench::scratchDir()) / ("conflict-bench-" + std::to_string(::getpid()));
        const ProviderSpec spec = webDavSpec();
        const ProviderFactory factory({(scratch / "known_hosts").string()});
        std::unique_ptr<RemoteProvider> provider = factory.buildProvider(spec);

        WorkerRegistry registry;
        ProviderWorkers workers(registry, factory, std::make_shared<SyncAdmissionGate>());
        double ours = 0;
        double baseline = 0;
        for (int run = 0; run < repeats; ++run) {
            const Fixture fixture = makeFixture(*provider, scratch / "local", rows, run);
            const LocalFolder folder(fixture.root.string());
            const double base = bench::timeIt([&] {
                for (int i = 0; i < rows; ++i) {
                    // What keepMine asks of the storage, done directly.
                    const std::string file = "base/" + std::to_string(i) + ".txt";
                    const std::string copy = "base/" + copyName(i);
                    upload(*provider, folder, copy, file);
                    provider->deleteFile(copy, {});
                }
            });
            std::map<std::int64_t, ConflictResolution> choices;
            for (const ConflictRow& row : fixture.rows)
                choices[row.id] = ConflictResolution::keepMine;
            ConflictResolutionResult result;
            const double resolution = bench::timeIt([&] {
                // As the application asks it: the settled paths are recorded
                // in the sync index.
                result = testkit::waitFor(workers.runConflictResolution(
                    {"bench", spec, fixture.root.string(), choices, fixture.rows,
                     (scratch / "sync_index.db").string()}));
            });
            if (!result.failures.empty() || static_cast<int>(result.resolved.size()) != rows) {
                throw std::runtime_error("the resolution failed: " +
                                         (result.failures.empty() ? std::string("rows missing")
                                                                  : result.failures[0].second));
            }
            ours = run == 0 ? resolution : std::min(ours, resolution);
            baseline = run == 0 ? base : std::min(baseline, base);
        }
        ProviderFactory::disposeProvider(std::move(provider));
        fs::remove_all(scratch);
        bench::report("conflict_resolution.keep_mine_" + std::to_string(rows), ours, baseline, 1.3);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "conflict_resolution bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
