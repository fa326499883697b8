/*
 * Fills an application state with a fixed set of sample accounts, pairings, filter rules, run
 * reports and conflicts, with times counted back from a given nowMs. The builders in the unnamed
 * namespace only make values; storeDemoData writes them, partly through the notifiers and partly
 * straight to the database. Accounts come before the pairings that name them, and pairings before
 * their rules, reports and conflicts. The parts of the state that hold stored rows are refreshed
 * after the direct writes, so that they show the new data.
 */
#include "ui/harness/demo_data.h"

#include <vector>

#include "data/account.h"
#include "data/conflict_resolution.h"
#include "data/memory_secrets_backend.h"
#include "data/pairing.h"
#include "data/secrets.h"
#include "state/app_state.h"
#include "testing/report_rows.h"

namespace wendlemark {

namespace {

constexpr std::int64_t kHourMs = 3'600'000;

// An account with the secrets that belong to it. They are kept apart because the account goes to
// the database and the secrets to the keychain.
struct DemoAccount {
    Account account;
    FieldValues secrets;
    // When false, no keychain item is written at all, which differs from writing an item with no
    // fields.
    bool withSecrets = true;
};

// The ids here are the ones the pairings in storeDemoData refer to, so renaming one means changing
// both places. Field values are all strings, ports and booleans included.
std::vector<DemoAccount> demoAccounts() {
    return {
        {{"s3-studio",
          "Studio archive",
          ProviderKind::s3,
          {{"endpoint", "s3.eu-central-1.amazonaws.com"},
           {"useSsl", "true"},
           {"region", "eu-central-1"},
           {"bucket", "studio-archive"}}},
         {{"accessKey", "AKIADEMO0000000000"}, {"secretKey", "demo-secret-key"}}},
        {{"s3-backups",
          "Backups bucket",
          ProviderKind::s3,
          {{"endpoint", "minio.home.arpa"},
           {"port", "9000"},
           {"useSsl", "false"},
           {"region", "us-east-1"},
           {"bucket", "backups"}}},
         {{"accessKey", "minio-demo"}, {"secretKey", "minio-demo-secret"}}},
        {{"dav-home",
          "Nextcloud home",
          ProviderKind::webdav,
          {{"baseUrl", "https://cloud.example.com/remote.php/dav/files/ann/"},
           {"username", "ann"}}},
         {{"password", "demo-password"}}},
        {{"dav-office",
          "Office share",
          ProviderKind::webdav,
          {{"baseUrl", "https://dav.office.example.com/shared/"}, {"username", "ann.berg"}}},
         {{"password", "demo-password"}}},
        {{"sftp-nas",
          "Home NAS",
          ProviderKind::sftp,
          {{"host", "nas.home.arpa"},
           {"port", "22"},
           {"username", "ann"},
           {"basePath", "/volume1/ann"}}},
         {{"password", "demo-password"}}},
        {{"sftp-build",
          "Build server",
          ProviderKind::sftp,
          {{"host", "build.example.com"},
           {"port", "2222"},
           {"username", "ci"},
           {"basePath", "/srv/ci"}}},
         {},
         false},
        {{"github-docs",
          "Docs repository",
          ProviderKind::github,
          {{"owner", "wendlemark"},
           {"repo", "handbook"},
           {"branch", "main"},
           {"apiBaseUrl", "https://api.github.com"}}},
         {{"token", "demo-token"}}},
    };
}

// Fields not passed keep the defaults of Pairing. The interval is given just for interval
// schedules; a pause is not set here but applied later through the notifier.
Pairing demoPairing(const char* id, std::string name, std::string localPath, std::string accountId,
                    std::string remotePrefix, std::string direction, ScheduleKind schedule,
                    std::optional<std::int64_t> interval = std::nullopt) {
    Pairing pairing;
    pairing.id = id;
    pairing.name = std::move(name);
    pairing.localPath = std::move(localPath);
    pairing.accountId = std::move(accountId);
    pairing.remotePrefix = std::move(remotePrefix);
    pairing.direction = std::move(direction);
    pairing.scheduleKind = schedule;
    pairing.intervalMinutes = interval;
    return pairing;
}

// Reports spread evenly over the 72 hours before `nowMs`, newest first,
// taking the pairings in turn; some partial, some failed, some with notes.
std::vector<SyncReport> demoReports(std::int64_t nowMs) {
    // Both arrays are indexed by the same i % 5, so a failed file fits the folder of its pairing.
    // demo::kNeverSynced is left out on purpose of its role: it must get no report.
    const char* pairings[] = {demo::kIdle, demo::kAttention, demo::kSyncing, demo::kError,
                              demo::kPaused};
    const char* files[] = {"2024/03/IMG_2041.HEIC", "Invoices/2024-02.pdf", "Albums/Blue/01.flac",
                           "src/main.cpp", "Taxes/2023.zip"};
    constexpr int kCount = 58;
    std::vector<SyncReport> reports;
    for (int i = 0; i < kCount; ++i) {
        SyncReport report;
        const int which = i % 5;
        report.pairingId = pairings[which];
        // The newest run starts 25 minutes before nowMs and each further one about 73 minutes
        // earlier (72 h / 59), so the last, i = 57, lies just under 70 hours back. Multiplying
        // before dividing keeps the rounding of the step from adding up.
        report.startedAtMs =
            nowMs - 25 * 60'000 - static_cast<std::int64_t>(i) * 72 * kHourMs / (kCount + 1);
        // The figures are derived from i alone, so every call gives the same ones. For i = 1 they
        // are 3970 ms, 7 files and 7 * 1348213 + 51977 = 9489468 bytes.
        report.durationMs = 800 + (i * 3'170) % 94'000;
        report.filesTransferred = (i * 7) % 23;
        report.bytesTransferred = report.filesTransferred * 1'348'213 + (i * 51'977) % 900'000;
        report.filesDeleted = i % 5 == 4 ? 2 : 0;
        // The bound i > 4 spares the newest report of each of the five pairings, so none of those
        // carries a failure. Partial runs fall on i = 14, 25, 36 and 47, failed ones on 5, 18, 31,
        // 44 and 57.
        if (i > 4 && i % 11 == 3) {
            report.status = SyncStatus::partial;
            report.failures.push_back({files[which], "Permission denied", std::nullopt});
            report.failures.push_back({"Shared/readme.txt", "HttpError: 423 Locked", std::nullopt});
        } else if (i > 4 && i % 13 == 5) {
            // Clears the counts set above, so that a run that lost its connection does not claim
            // to have transferred files.
            report.status = SyncStatus::failed;
            report.filesTransferred = 0;
            report.bytesTransferred = 0;
            report.failures.push_back({"", "SocketError: Connection timed out", std::nullopt});
        }
        // Notes do not depend on the status: i = 47 is a partial run that also resolved conflicts.
        // The text comes from conflictResolutionNote rather than a literal, which keeps it in step
        // with the wording used for stored notes.
        if (i % 9 == 2)
            report.notes.push_back(conflictResolutionNote(2));
        if (i % 17 == 8)
            report.notes.push_back("Skipped 3 files matched by filters");
        reports.push_back(std::move(report));
    }
    return reports;
}

}  // namespace

// The ids are fixed, so a second call on the same database would insert the same ones again.
// databasePath must name the database behind state.database(), because the reports are written by
// path and everything else through the state.
void storeDemoData(AppState& state, MemorySecretsBackend& keychain, const std::string& databasePath,
                   std::int64_t nowMs) {
    AppDatabase& database = state.database();
    for (const DemoAccount& demo : demoAccounts()) {
        database.insertAccount(demo.account);
        // Key and encoding are taken from SecretsStore, so the items have the form that class
        // itself defines.
        if (demo.withSecrets)
            keychain.setItem(SecretsStore::itemKey(demo.account.id),
                             SecretsStore::encodeItem(demo.secrets));
    }
    // The rows went straight into the database, past the accounts notifier, which has to read them
    // again.
    state.accounts().reload();

    PairingsNotifier& pairings = state.pairings();
    pairings.add(demoPairing(demo::kIdle, "Photos", "/home/ann/Pictures", "s3-studio", "photos",
                             "twoWay", ScheduleKind::interval, 60));
    pairings.add(demoPairing(demo::kAttention, "Documents", "/home/ann/Documents", "dav-home",
                             "Documents", "push", ScheduleKind::onChange));
    pairings.add(demoPairing(demo::kSyncing, "Music library", "/home/ann/Music", "sftp-nas",
                             "music", "pull", ScheduleKind::manual));
    pairings.add(demoPairing(demo::kError, "Handbook", "/home/ann/src/handbook", "github-docs",
                             "docs", "push", ScheduleKind::manual));
    pairings.add(demoPairing(demo::kPaused, "Archive 2023", "/home/ann/Archive/2023", "s3-backups",
                             "archive/2023", "push", ScheduleKind::interval, 360));
    pairings.add(demoPairing(demo::kNeverSynced, "Sketches", "/home/ann/Sketches", "dav-office",
                             "ann/sketches", "twoWay", ScheduleKind::manual));
    // This pairing has an interval of 360 minutes, yet its schedule cell shows the pause, which
    // desktopScheduleText checks first.
    pairings.pause(demo::kPaused);

    // A rule of the user's own ahead of the recommended ones.
    std::vector<FilterRuleRecord> rules = database.listFilterRules(demo::kIdle);
    // The list was read after the pairing was added, so it holds the rules stored for it by then.
    // The size bound is one that formatByteSize writes as "50.0 MB".
    rules.insert(rules.begin(),
                 FilterRuleRecord{"photos:raw", demo::kIdle, 0,
                                  FilterRule(FilterAction::exclude, "**/*.raw", FilterTarget::files,
                                             {.enabled = true,
                                              .minSizeBytes = 50'000'000,
                                              .maxSizeBytes = {},
                                              .modifiedAfterMs = {},
                                              .modifiedBeforeMs = {}})});
    // The insertion shifts the other rules by one place, so positions are numbered anew from 0 to
    // match the order of the vector; three stored rules end up at 1, 2 and 3.
    for (std::size_t i = 0; i < rules.size(); ++i)
        rules[i].position = static_cast<std::int64_t>(i);
    database.replaceFilterRules(demo::kIdle, rules);

    testkit::insertReports(databasePath, demoReports(nowMs));

    const ConflictRecord conflicts[] = {
        {"2024/03/IMG_2041.HEIC", "2024/03/IMG_2041 (conflict laptop 2024-03-05).HEIC", "laptop"},
        {"2024/02/IMG_1987.HEIC", "2024/02/IMG_1987 (conflict laptop 2024-03-04).HEIC", "laptop"},
        {"Albums/Trip.txt", "Albums/Trip (conflict phone 2024-03-03).txt", "phone"},
    };
    // Conflicts go in oldest first, 7 minutes apart: 5 h, 4 h 53 min and 4 h 46 min before nowMs.
    // Distinct times give them a definite order.
    std::int64_t createdAt = nowMs - 5 * kHourMs;
    for (const ConflictRecord& conflict : conflicts) {
        database.insertConflict(demo::kIdle, conflict, createdAt);
        createdAt += 7 * 60'000;
    }
    // These calls come last because the rules, reports and conflicts were written past the
    // notifiers; made earlier, they could pick up the state from before those writes.
    state.conflicts().reload();
    state.filterRules().invalidateAll();
    // The controllers start afresh with the newest stored reports.
    state.controllers().invalidateAll();
    state.activityRevision().refresh();
}

}  // namespace wendlemark
