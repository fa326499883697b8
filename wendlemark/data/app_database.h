// The application database "wendlemark.db": accounts, pairings, their filter
// rules, the activity log, conflicts and the settings row. AppDatabase is the
// only code that reads or writes it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/account.h"
#include "data/app_settings.h"
#include "data/conflict_resolution.h"
#include "data/conflict_row.h"
#include "data/filter_rule_record.h"
#include "data/pairing.h"
#include "data/pairing_report.h"
#include "data/setup_document.h"
#include "model/sync_report.h"
#include "util/sqlite.h"

namespace wendlemark {

inline constexpr std::string_view kAppDatabaseFileName = "wendlemark.db";

// The texts of the argument errors the operations raise; callers that show
// their own message for one match on these.
namespace app_database_messages {
inline constexpr std::string_view kIntervalNotPositive = "must be greater than zero";
inline constexpr std::string_view kConcurrencyInvalid = "must be 1, 2, 4, or 8";
inline constexpr std::string_view kRulesInvalid = setup_document_messages::kRuleIds;
inline constexpr std::string_view kRuleOrderInvalid =
    "Rule order must contain every pairing rule exactly once";
}  // namespace app_database_messages

// Owns the open connection. Building one brings the file to the current schema
// before anything else can read or write; every operation is synchronous and
// runs on the one connection, on the main thread.
//
// Errors: validation failures are ArgumentError raised before any statement
// runs; SQLite failures are SqliteError (a duplicate id, the concurrency CHECK,
// NOT NULL), after a rollback where a transaction was open; a stored row that
// cannot become its record fails the whole read.
class AppDatabase {
public:
    static constexpr int kSchemaVersion = 10;

    // Takes over the connection and migrates it (throws what the migration
    // raised; the file then stays at the last version reached).
    explicit AppDatabase(sqlite::Database connection);

    AppDatabase(AppDatabase&& other) noexcept;
    AppDatabase& operator=(AppDatabase&& other) noexcept;
    ~AppDatabase();

    // One step of the schema history (1 to kSchemaVersion), as the migration
    // runs it on a file below that version. Public so that files of every
    // earlier version can be made.
    static void runMigrationStep(sqlite::Database& connection, int step);
    static int userVersion(sqlite::Database& connection);

    int userVersion();
    // Nothing may follow on this object.
    void close();

    // Accounts, ordered by label (SQLite's byte order).
    std::vector<Account> listAccounts();
    void insertAccount(const Account& account);
    // An id that is not stored changes nothing.
    void updateAccount(const Account& account);
    // Only the account row: the caller refuses while pairings use it.
    void deleteAccount(const std::string& id);

    // Pairings, ordered by name.
    std::vector<Pairing> listPairings();
    // Validates, then stores the pairing with the recommended rules in one
    // transaction.
    void insertPairing(const Pairing& pairing);
    // Validates, then updates every field but the id; the rules stay.
    void updatePairing(const Pairing& pairing);
    // The pairing with its reports, conflicts and rules, in one transaction.
    // Its sync index rows are the caller's to clear.
    void deletePairing(const std::string& id);

    // The pairing's rules in list order (position, then id).
    std::vector<FilterRuleRecord> listFilterRules(const std::string& pairingId);
    // Replaces the pairing's whole rule list; ids non-empty and unique, each
    // record's pairing id the given one and its position its list index.
    void replaceFilterRules(const std::string& pairingId,
                            const std::vector<FilterRuleRecord>& records);
    // New positions 0, 1, ... in the order given, which must hold every
    // current rule id of the pairing exactly once.
    void reorderFilterRules(const std::string& pairingId,
                            const std::vector<std::string>& orderedIds);

    void insertReport(const std::string& pairingId, const SyncReport& report);

    // The record of a run under way, written when it starts; its row id.
    std::int64_t insertRunStart(const std::string& pairingId, std::int64_t startedAtMs);
    // The end of the run `runId` (none: a run that wrote no start), all or
    // none: its report, one open conflict per conflict record when
    // `withConflicts` (created at the report's start), and its start record
    // removed.
    void recordRunEnd(const std::string& pairingId, std::optional<std::int64_t> runId,
                      const SyncReport& report, bool withConflicts);
    // Only the start record, for a run that ends with no report to store.
    void deleteRunStart(std::int64_t runId);
    // Every run whose start is recorded but whose end is not becomes a
    // failed report whose one failure is kRunInterruptedText, all or none:
    // its duration runs to `endedAtMs` when that is known (a quit that
    // stopped it), and is 0 otherwise (a run found at start-up, cut short
    // by a crash, a kill or a power loss). Runs of pairings no longer stored
    // are dropped. Answers how many reports it stored.
    std::int64_t recordInterruptedRuns(std::optional<std::int64_t> endedAtMs);
    // Newest first: by start time, then row id, descending.
    std::vector<SyncReport> listReports(const std::string& pairingId, std::int64_t limit = 50);
    std::optional<SyncReport> lastReport(const std::string& pairingId);
    // The newest start time among the pairing's reports (no report read);
    // none when it has none.
    std::optional<std::int64_t> lastReportStartedAtMs(const std::string& pairingId);
    // The newest start among the pairing's reports of runs that synced its
    // files (status ok or partial); none when it has none.
    std::optional<std::int64_t> lastSyncedAtMs(const std::string& pairingId);
    // lastReport of each of these pairings in one pass over the log, newest
    // first, which ends once every one of them is found: an entry for each
    // pairing that has a report, none for the others.
    std::map<std::string, SyncReport> lastReports(const std::vector<std::string>& pairingIds);
    // How many reports listRecentReports reads at most.
    static constexpr std::size_t kRecentReportCount = 60;
    // The kRecentReportCount newest reports of all pairings, newest first.
    std::vector<PairingReport> listRecentReports();
    // A row of the activity log: its id and its start. Rows are written
    // once and never changed, only deleted, and an id is never given twice,
    // so a report read under an id stays that row's report.
    struct ReportKey {
        std::int64_t id = 0;
        std::int64_t startedAtMs = 0;

        bool operator==(const ReportKey&) const = default;
    };
    // The rows listRecentReports reads, in its order, from the start-time
    // index alone (no report read).
    std::vector<ReportKey> listRecentReportKeys();
    // The report in the activity log's row `id`, if there is one.
    std::optional<PairingReport> reportWithId(std::int64_t id);
    // How many reports started at or after `sinceMs`, by pairing id and
    // status; no entry where there are none.
    std::map<std::string, std::map<SyncStatus, std::int64_t>> reportCountsSince(
        std::int64_t sinceMs);
    // How many reports started at or after `sinceMs`, all pairings and
    // statuses together (an index range count, no report read).
    std::int64_t reportCountSince(std::int64_t sinceMs);
    // Runs `body`, whose reads then see one state of the file and take its
    // read lock once rather than each on its own. Inside an open
    // transaction, `body` simply runs in it. Passes on what `body` throws.
    void inOneRead(const std::function<void()>& body);

    // Records one conflict copy of a run as an open conflict.
    void insertConflict(const std::string& pairingId, const ConflictRecord& conflict,
                        std::int64_t createdAtMs);
    // Pairing id -> number of open conflicts; no entry for a pairing without any.
    std::map<std::string, std::int64_t> openConflictCounts();
    // Oldest first.
    std::vector<ConflictRow> listOpenConflicts(const std::string& pairingId);
    void resolveConflict(std::int64_t id, ConflictResolution resolution, std::int64_t resolvedAtMs);
    // Marks every conflict of the map (row id -> resolution applied) resolved
    // at one time, all or none.
    void resolveConflicts(const std::map<std::int64_t, ConflictResolution>& resolutions,
                          std::int64_t resolvedAtMs);
    // The outcome of applying choices to a pairing's conflicts, all or none:
    // every row of the map marked resolved at `resolvedAtMs`, and one `ok`
    // report of the pairing started then whose one note counts them
    // (conflictResolutionNote). Nothing at all for an empty map.
    void recordResolvedConflicts(const std::string& pairingId,
                                 const std::map<std::int64_t, ConflictResolution>& resolutions,
                                 std::int64_t resolvedAtMs);

    // The settings row; every default (and nothing written) when there is none.
    AppSettings loadSettings();
    // Creates the row on the first save, overwrites all of it afterwards.
    void saveSettings(const AppSettings& settings);

    // Everything stored, read one table after another (no secret is read).
    SetupDocument exportSetup(std::chrono::system_clock::time_point now);
    // Replaces accounts, pairings, rules, reports and conflicts by the
    // document's in one transaction; every imported pairing is stored paused.
    // The document's two settings are taken only on an installation without
    // accounts and pairings; onboarding counts as completed. An invalid
    // document (ArgumentError) or a failure part-way changes nothing.
    void replaceSetup(const SetupDocument& document);

private:
    void migrate();
    // The UPDATE of resolveConflict for every row of the map; no transaction.
    void markResolved(const std::map<std::int64_t, ConflictResolution>& resolutions,
                      std::int64_t resolvedAtMs);

    // The queries the recent activity asks at every change, prepared once
    // (made when first used, gone before the connection closes).
    struct ActivityQueries;
    ActivityQueries& activityQueries();

    sqlite::Database db_;
    std::unique_ptr<ActivityQueries> activityQueries_;
};

}  // namespace wendlemark
