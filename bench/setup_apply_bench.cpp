// Applying a setup document through the setup service against the sqlite3
// CLI running the same statements on copies of the same two files:
//
//   index    one DELETE per pairing id (the device's and the document's), in
//            one transaction (ours: one commit per id, on a worker)
//   replace  the five table deletes, then the document's accounts, pairings,
//            rules and the settings row as INSERTs, in one transaction
//
// Ours also includes validating the document twice, the admission gate, the
// waits for idle controllers (one created per id) and the reload of every
// notifier.
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "data/app_database.h"
#include "data/memory_secrets_backend.h"
#include "index/sqlite_index_store.h"
#include "services/setup/setup_service.h"
#include "state/app_state.h"
#include "testing/quiet_folder_watcher.h"
#include "testing/silent_notifications.h"
#include "wait_for.h"

namespace fs = std::filesystem;
using namespace wendlemark;

namespace {

// The report name in main spells out 500 pairings and 5000 rules as plain text, so a change here
// or to kRulesPerPairing has to be carried into that string by hand.
constexpr int kPairings = 500;
constexpr int kRulesPerPairing = 10;
// Pairing i belongs to account i % 20, which gives each account 500 / 20 = 25 pairings.
constexpr int kAccounts = 20;

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // A file that could not be opened is caught here too, because the failed open leaves the
    // stream in an error state.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Both the device and the document build their pairings here, and only the prefix keeps their ids
// apart. The SQL in makeDevice and main writes the same "prefix-number" ids itself, so the two
// forms must change together.
Pairing pairingFor(const std::string& prefix, int i, const fs::path& dir) {
    Pairing pairing;
    pairing.id = prefix + "-" + std::to_string(i);
    // Counting from 1000 gives every name four digits (1000 to 1499), so text order and number
    // order agree.
    pairing.name = prefix + " pairing " + std::to_string(1000 + i);
    pairing.localPath = (dir / "local" / pairing.id).string();
    // Must match an id made by accountFor: pairing 43 belongs to account 3, since 43 % 20 = 3.
    pairing.accountId = prefix + "-acc-" + std::to_string(i % kAccounts);
    pairing.remotePrefix = "remote/" + pairing.id;
    pairing.direction = "push";
    // incomingDocument turns this off for its own pairings; the device's stay paused.
    pairing.paused = true;
    return pairing;
}

Account accountFor(const std::string& prefix, int i) {
    return Account{
        prefix + "-acc-" + std::to_string(i),
        prefix + " account " + std::to_string(i),
        ProviderKind::webdav,
        {{"baseUrl", "https://dav.example/" + std::to_string(i) + "/"}, {"username", "user"}}};
}

// The device: accounts, 500 paused pairings and an index of `rows` rows
// spread over them.
void makeDevice(const fs::path& dir, const std::string& sqlite3, int rows) {
    {
        // The connection has to be gone before copyFiles runs, because only the .db file itself is
        // copied.
        AppDatabase db{sqlite::Database((dir / "wendlemark.db").string())};
        for (int i = 0; i < kAccounts; ++i)
            db.insertAccount(accountFor("old", i));
        for (int i = 0; i < kPairings; ++i)
            db.insertPairing(pairingFor("old", i, dir));
        db.close();
    }
    { SqliteIndexStore index((dir / "sync_index.db").string()); }
    // Row i goes to pairing i % 500: row 1234 belongs to old-234 and lies in folder-1. A million
    // rows make 2000 per pairing. The INSERT names no columns, so its values must keep the table's
    // order and number, and the table must already exist, which opening the store just above sees
    // to.
    writeFile(dir / "fill.sql",
              "BEGIN;\n"
              "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                  std::to_string(rows - 1) +
                  ")\n"
                  "INSERT INTO sync_index SELECT 'old-' || (i % " +
                  std::to_string(kPairings) +
                  "), 'photos/2024/folder-' || (i / 1000) || '/IMG_' || i || '.jpg', 48000 + i, "
                  "1700000000000000 + i, NULL, 'etag-' || i, 1700000000000 FROM n;\n"
                  "COMMIT;\n");
    bench::timeCommand("'" + sqlite3 + "' '" + (dir / "sync_index.db").string() + "' < '" +
                       (dir / "fill.sql").string() + "' > /dev/null");
}

// Shares no account or pairing id with the device, so applying it replaces the old set instead of
// updating it.
SetupDocument incomingDocument(const fs::path& dir) {
    SetupDocument doc;
    doc.exportedAt = SetupTime(std::chrono::microseconds(1'714'555'800'000'000));
    doc.settings = AppSettings{.notificationsEnabled = false, .themeMode = AppThemeMode::dark};
    for (int i = 0; i < kAccounts; ++i)
        doc.accounts.push_back(accountFor("new", i));
    for (int i = 0; i < kPairings; ++i) {
        Pairing pairing = pairingFor("new", i, dir);
        pairing.paused = false;
        // Creates the map entry for this pairing. The id is read here and in the rules below,
        // which is why the pairing is moved into the document only after the loop.
        std::vector<FilterRuleRecord>& rules = doc.filtersByPairing[pairing.id];
        for (int r = 0; r < kRulesPerPairing; ++r) {
            // Rule ids contain the pairing id, as in new-7-rule-3, so they stay unique across the
            // document.
            rules.push_back(FilterRuleRecord{
                .id = pairing.id + "-rule-" + std::to_string(r),
                .pairingId = pairing.id,
                .position = r,
                .rule = FilterRule(FilterAction::exclude, "*.tmp" + std::to_string(r),
                                   FilterTarget::files)});
        }
        doc.pairings.push_back(std::move(pairing));
    }
    return doc;
}

// Wipes the target first, so a run starts from the pristine rows with nothing left over from the
// run before it.
void copyFiles(const fs::path& from, const fs::path& to) {
    fs::remove_all(to);
    fs::create_directories(to);
    for (const char* name : {"wendlemark.db", "sync_index.db"})
        fs::copy_file(from / name, to / name);
}

// The whole apply through the service, in seconds.
double applyOurs(const fs::path& dir, const SetupDocument& doc) {
    // Opening the database and building the state happen before the clock starts; only applySetup
    // and the wait for its result are timed.
    AppDatabase db{sqlite::Database((dir / "wendlemark.db").string())};
    testkit::SilentNotifications notifications;
    AppStateOptions options;
    options.folderWatcher = std::make_shared<testkit::QuietFolderWatcher>();
    AppState state(
        db, std::make_shared<MemorySecretsBackend>(), (dir / "sync_index.db").string(),
        (dir / "known_hosts").string(), notifications,
        [] { return std::int64_t(1'714'555'800'000); },
        [] {
            return QtFuture::makeReadyFuture(PackageInfo{"1.0.0", "1"});
        },
        std::move(options));
    const double seconds =
        bench::timeIt([&] { testkit::waitFor(state.setupService().applySetup(doc), 600'000); });
    if (state.pairings().state().size() != doc.pairings.size())
        throw std::runtime_error("the setup was not applied");
    return seconds;
}

}  // namespace

// Builds the device once and applies the document to a probe copy to learn which rows end up
// stored. Those rows become the baseline's SQL, after which both sides are timed on fresh copies.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // An empty first argument counts as none, and the sqlite3 found on the PATH is used.
    const std::string sqlite3 = argc > 1 && *argv[1] ? argv[1] : "sqlite3";
    const int rows = bench::envInt("WENDLEMARK_BENCH_SETUP_ROWS", 1'000'000);
    const int repeats = bench::envInt("WENDLEMARK_BENCH_SETUP_REPEATS", 3);
    // Ends inside an open quote: each use appends a path and then the closing quote.
    const std::string cli = "'" + sqlite3 + "' '";

    const fs::path dir =
        fs::path(bench::scratchDir()) / ("wendlemark-bench-setup-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const fs::path pristine = dir / "pristine";
    fs::create_directories(pristine);
    makeDevice(pristine, sqlite3, rows);
    // Local paths in the document hang off the common folder, not a run's own copy, so one
    // document serves every run.
    const SetupDocument doc = incomingDocument(dir);

    // The baseline's statements: the index deletes for every id, and the
    // replace with the rows ours stored, dumped as INSERTs from a first run.
    const fs::path probe = dir / "probe";
    copyFiles(pristine, probe);
    applyOurs(probe, doc);
    // One transaction around all 1000 deletes means one commit. The 500 new ids own no rows in a
    // fresh copy.
    std::string deletes = "BEGIN;\n";
    for (const std::string prefix : {"old", "new"}) {
        for (int i = 0; i < kPairings; ++i)
            deletes += "DELETE FROM sync_index WHERE pairing_id = '" + prefix + "-" +
                       std::to_string(i) + "';\n";
    }
    writeFile(dir / "index.sql", deletes + "COMMIT;\n");
    // In insert mode the shell prints each row as an INSERT into the named table. Accounts come
    // before pairings and pairings before rules, so a row follows the one it refers to.
    writeFile(dir / "dump.sql",
              ".mode insert accounts\nSELECT * FROM accounts;\n"
              ".mode insert pairings\nSELECT * FROM pairings;\n"
              ".mode insert filter_rules\nSELECT * FROM filter_rules;\n"
              ".mode insert settings\nSELECT * FROM settings;\n");
    bench::timeCommand(cli + (probe / "wendlemark.db").string() + "' < '" +
                       (dir / "dump.sql").string() + "' > '" + (dir / "rows.sql").string() + "'");
    // The deletes run the other way round, from the referring tables to the accounts. Activity and
    // conflicts are emptied without being refilled.
    writeFile(dir / "replace.sql",
              "BEGIN;\nDELETE FROM activity;\nDELETE FROM conflicts;\nDELETE FROM filter_rules;\n"
              "DELETE FROM pairings;\nDELETE FROM accounts;\nDELETE FROM settings;\n" +
                  readText(dir / "rows.sql") + "COMMIT;\n");

    double ours = 0;
    double baseline = 0;
    for (int r = 0; r < repeats; ++r) {
        const fs::path oursDir = dir / "ours";
        const fs::path baseDir = dir / "baseline";
        // Both sides change their files, so each repeat needs new copies; a second apply on the
        // same copy would find the old rows already gone.
        copyFiles(pristine, oursDir);
        copyFiles(pristine, baseDir);
        const double o = applyOurs(oursDir, doc);
        // The baseline is the sum of two shell runs, one for each database file.
        const double b = bench::timeCommand(cli + (baseDir / "sync_index.db").string() + "' < '" +
                                            (dir / "index.sql").string() + "' > /dev/null") +
                         bench::timeCommand(cli + (baseDir / "wendlemark.db").string() + "' < '" +
                                            (dir / "replace.sql").string() + "' > /dev/null");
        // The best run counts on each side; the first one replaces the initial zero, which would
        // otherwise win every comparison.
        ours = r == 0 ? o : std::min(ours, o);
        baseline = r == 0 ? b : std::min(baseline, b);
        std::printf("run %d: ours %.3f s, sqlite3 %.3f s\n", r + 1, o, b);
    }
    std::printf("apply: %d pairings, %d rules onto %d index rows of %d pairings\n", kPairings,
                kPairings * kRulesPerPairing, rows, kPairings);
    bench::report("setup_apply.500_pairings_5000_rules_onto_" + std::to_string(rows) + "_rows",
                  ours, baseline, 1.5);
    fs::remove_all(dir);
    return 0;
}
