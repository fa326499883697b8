/*
 * Stores accounts, pairings, filter rules, run reports, conflicts and settings over one SQLite
 * connection and converts rows to typed values and back. Opening migrates the file first, so the
 * other methods can count on the current tables. Reads are strict: apart from the language
 * setting, an unknown enum name or malformed JSON fails the whole read instead of skipping the
 * row. Changes that span several tables run in one transaction. Some activity queries stay
 * prepared between calls; they belong to the connection and must be dropped before it is closed or
 * moved.
 */
#include "data/app_database.h"

#include <sqlite3.h>

#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "data/app_database_p.h"
#include "data/filter_presets.h"
#include "data/interrupted_run.h"
#include "data/pairing_validation.h"
#include "model/sync_report_json.h"
#include "util/errors.h"

namespace wendlemark {

using namespace app_database_detail;
using Json = nlohmann::ordered_json;

// ---- shared with the migration ------------------------------------------------

namespace app_database_detail {

// Finds tables alone, not an index or view of that name. The comparison is case-sensitive, unlike
// SQLite's own lookup of table names, so pass the name as it was created.
bool tableExists(sqlite::Database& db, std::string_view name) {
    auto st = db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? LIMIT 1");
    st.bind(1, name);
    return st.step();
}

// Always throws. Callers rely on that and dereference their empty-checked optional right after the
// call.
void unknownEnumName(const std::string& name) {
    throw ArgumentError("No enum value with that name", "name", name);
}

namespace {

// Enums are stored by name, so reordering the members of one leaves existing rows valid, while
// renaming a member makes the rows that use it unreadable.
template <typename E>
E enumFromColumn(const sqlite::Statement& st, int column,
                 std::optional<E> (*fromName)(std::string_view)) {
    const std::string name = st.requireText(column);
    const std::optional<E> value = fromName(name);
    if (!value)
        unknownEnumName(name);
    return *value;
}

// Looks the columns up by name, because the row comes from SELECT * and the order of its columns
// depends on the table. interval_minutes is the one field read as optional, and any paused value
// other than 0 counts as true.
Pairing pairingFrom(const sqlite::Statement& st) {
    return Pairing{
        .id = st.requireText(st.columnIndex("id")),
        .name = st.requireText(st.columnIndex("name")),
        .localPath = st.requireText(st.columnIndex("local_path")),
        .accountId = st.requireText(st.columnIndex("account_id")),
        .remotePrefix = st.requireText(st.columnIndex("remote_prefix")),
        .direction = st.requireText(st.columnIndex("direction")),
        .scheduleKind = enumFromColumn<ScheduleKind>(st, st.columnIndex("schedule_kind"),
                                                     &scheduleKindFromName),
        .intervalMinutes = st.optionalInt64(st.columnIndex("interval_minutes")),
        .paused = st.requireInt64(st.columnIndex("paused")) != 0,
        .concurrency = st.requireInt64(st.columnIndex("concurrency")),
    };
}

}  // namespace

// A single row that cannot be converted throws, and the caller gets no list at all. Pairings of
// equal name come in no fixed order.
std::vector<Pairing> listPairings(sqlite::Database& db) {
    auto st = db.prepare("SELECT * FROM pairings ORDER BY name");
    std::vector<Pairing> pairings;
    while (st.step())
        pairings.push_back(pairingFrom(st));
    return pairings;
}

// Opens no transaction of its own; the callers here wrap it in theirs. A given position overrides
// the one in the record: replaceFilterRules passes the index, while replaceSetup passes none and
// keeps the record's.
void insertFilterRule(sqlite::Database& db, const FilterRuleRecord& record,
                      std::optional<std::int64_t> position) {
    const FilterRule& rule = record.rule;
    db.prepare(
          "INSERT INTO filter_rules (id, pairing_id, position, action, target, pattern, enabled, "
          "min_size_bytes, max_size_bytes, modified_after_ms, modified_before_ms) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(1, record.id)
        .bind(2, record.pairingId)
        .bind(3, position.value_or(record.position))
        .bind(4, toName(rule.action()))
        .bind(5, toName(rule.target()))
        .bind(6, rule.pattern())
        .bind(7, rule.enabled())
        .bind(8, rule.minSizeBytes())
        .bind(9, rule.maxSizeBytes())
        .bind(10, rule.modifiedAfterMs())
        .bind(11, rule.modifiedBeforeMs())
        .run();
}

// The ids are built from the pairing's id and the index, as in "p1:recommended:0" and
// "p1:recommended:1". They come out the same each time, so a second call for one pairing would
// repeat them.
void insertRecommendedRules(sqlite::Database& db, const std::string& pairingId) {
    const std::vector<FilterRule>& rules = recommendedFilterRules();
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const auto position = static_cast<std::int64_t>(i);
        insertFilterRule(db, FilterRuleRecord{
                                 .id = pairingId + ":recommended:" + std::to_string(i),
                                 .pairingId = pairingId,
                                 .position = position,
                                 .rule = rules[i],
                             });
    }
}

}  // namespace app_database_detail

// ---- row conversions ----------------------------------------------------------

namespace {

// Stored JSON (account settings, reports) must be an object; anything else
// fails the read that met it.
Json parseStoredObject(const std::string& text, std::string_view column) {
    Json json;
    try {
        json = Json::parse(text);
    } catch (const nlohmann::json::exception& e) {  // syntax, or a number out of range
        throw FormatError("Stored " + std::string(column) + " is not valid JSON: " + e.what());
    }
    // Text such as [] or 5 is valid JSON and gets past the parser. It is refused here, because the
    // readers look values up by key.
    if (!json.is_object()) {
        throw FormatError("Stored " + std::string(column) + " is not a JSON object");
    }
    return json;
}

// Indent -1 puts everything on one line. The replace handler turns invalid UTF-8 into the
// replacement character; with the library's default, such text would make dump() throw and the
// write fail.
std::string compactJson(const Json& json) {
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string settingsJson(const std::map<std::string, std::string>& settings) {
    // Starts as an object, not as a default Json: with no settings, the default would be written
    // as null, which parseStoredObject refuses on the next read.
    Json json = Json::object();
    for (const auto& [key, value] : settings)
        json[key] = value;
    return compactJson(json);
}

// A settings value as text: strings as they are, everything else in its JSON
// form (443 -> "443", true -> "true", null -> "null").
std::string settingText(const Json& value) {
    if (value.is_string())
        return value.get<std::string>();
    return compactJson(value);
}

// The kind is checked before the account is built, so an unknown kind fails the read with that
// name.
Account accountFrom(const sqlite::Statement& st) {
    const std::string kindName = st.requireText(st.columnIndex("kind"));
    const std::optional<ProviderKind> kind = providerKindFromName(kindName);
    if (!kind)
        unknownEnumName(kindName);
    Account account{
        .id = st.requireText(st.columnIndex("id")),
        .label = st.requireText(st.columnIndex("label")),
        .kind = *kind,
        .settings = {},
    };
    const Json settings =
        parseStoredObject(st.requireText(st.columnIndex("settings_json")), "settings_json");
    // Values that are not strings are accepted and become text: {"port": 443} is read as "443".
    // The next updateAccount writes it back as a string, since settingsJson knows only strings.
    for (const auto& [key, value] : settings.items())
        account.settings[key] = settingText(value);
    return account;
}

FilterRuleRecord filterRuleRecordFrom(const sqlite::Statement& st) {
    const std::string actionName = st.requireText(st.columnIndex("action"));
    const std::string targetName = st.requireText(st.columnIndex("target"));
    const std::optional<FilterAction> action = filterActionFromName(actionName);
    if (!action)
        unknownEnumName(actionName);
    const std::optional<FilterTarget> target = filterTargetFromName(targetName);
    if (!target)
        unknownEnumName(targetName);
    // A null bound stays an empty optional, which is different from a bound of 0.
    FilterRuleOptions options{
        .enabled = st.requireInt64(st.columnIndex("enabled")) != 0,
        .minSizeBytes = st.optionalInt64(st.columnIndex("min_size_bytes")),
        .maxSizeBytes = st.optionalInt64(st.columnIndex("max_size_bytes")),
        .modifiedAfterMs = st.optionalInt64(st.columnIndex("modified_after_ms")),
        .modifiedBeforeMs = st.optionalInt64(st.columnIndex("modified_before_ms")),
    };
    // Built through the validating constructor: a stored rule that is no
    // longer valid fails the read with the rule's own error.
    return FilterRuleRecord{
        .id = st.requireText(st.columnIndex("id")),
        .pairingId = st.requireText(st.columnIndex("pairing_id")),
        .position = st.requireInt64(st.columnIndex("position")),
        .rule = FilterRule(*action, st.requireText(st.columnIndex("pattern")), *target, options),
    };
}

// Checks in two stages: parseStoredObject makes sure the text is a JSON object, then
// syncReportFromJson reads its fields.
SyncReport reportFrom(const std::string& text) {
    return syncReportFromJson(parseStoredObject(text, "report_json"));
}

// Called by insertPairing and updatePairing before they run any statement. replaceSetup does not
// come through here; it relies on the document's own validate().
void validatePairing(const Pairing& pairing) {
    // An empty interval has to pass this check, as pairings without an interval schedule have
    // none. The dereference in the error depends on it: only an interval that is present can be
    // refused.
    if (!isPositiveInterval(pairing.intervalMinutes)) {
        throw ArgumentError(std::string(app_database_messages::kIntervalNotPositive),
                            "intervalMinutes", *pairing.intervalMinutes);
    }
    if (!isAllowedConcurrency(pairing.concurrency)) {
        throw ArgumentError(std::string(app_database_messages::kConcurrencyInvalid), "concurrency",
                            pairing.concurrency);
    }
    // The setup document refuses such a prefix; storing one would make every
    // later export and setup code of this device fail.
    validateRemotePrefix(pairing.remotePrefix);
}

// Accepts a list only in its final form: ids non-empty and distinct, all records of this pairing,
// and positions equal to their indexes. Positions 0, 1, 2 pass; 0, 2 fail at the second record. An
// empty list is valid.
void validateRules(const std::string& pairingId, const std::vector<FilterRuleRecord>& records) {
    std::set<std::string> seen;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const FilterRuleRecord& record = records[i];
        // insert().second is false when the id was already seen. It comes last, so a record that
        // fails an earlier test is not added to the set.
        if (record.id.empty() || record.pairingId != pairingId ||
            record.position != static_cast<std::int64_t>(i) || !seen.insert(record.id).second) {
            throw ArgumentError(std::string(app_database_messages::kRulesInvalid));
        }
    }
}

// Writes the row alone, without validation or filter rules. The callers add the rules, and they
// differ: insertPairing stores the recommended ones, replaceSetup those of the document.
void insertPairingRow(sqlite::Database& db, const Pairing& pairing) {
    db.prepare(
          "INSERT INTO pairings (id, name, local_path, account_id, remote_prefix, direction, "
          "schedule_kind, interval_minutes, paused, concurrency) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(1, pairing.id)
        .bind(2, pairing.name)
        .bind(3, pairing.localPath)
        .bind(4, pairing.accountId)
        .bind(5, pairing.remotePrefix)
        .bind(6, pairing.direction)
        .bind(7, toName(pairing.scheduleKind))
        .bind(8, pairing.intervalMinutes)
        .bind(9, pairing.paused)
        .bind(10, pairing.concurrency)
        .run();
}

void insertAccountRow(sqlite::Database& db, const Account& account) {
    // The legacy S3 columns of version-1 files have no defaults, so every
    // insert writes their neutral values itself.
    db.prepare(
          "INSERT INTO accounts (id, label, kind, settings_json, endpoint, port, use_ssl, "
          "region, bucket) VALUES (?, ?, ?, ?, '', NULL, 1, '', '')")
        .bind(1, account.id)
        .bind(2, account.label)
        .bind(3, toName(account.kind))
        .bind(4, settingsJson(account.settings))
        .run();
}

// The table has one row, with id 1: the first save inserts it and later ones take the conflict
// branch. A new setting needs its column in the insert list, in the update list and among the
// bindings. Left out of the update list, it would be stored by the first save and ignored by all
// later ones.
void saveSettingsRow(sqlite::Database& db, const AppSettings& settings) {
    db.prepare(
          "INSERT INTO settings (id, device_name, launch_at_login, notifications_enabled, "
          "close_to_tray, theme_mode, onboarding_completed, background_sync_enabled, "
          "background_sync_unmetered_only, locale) VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
          "ON CONFLICT(id) DO UPDATE SET device_name=excluded.device_name, "
          "launch_at_login=excluded.launch_at_login, "
          "notifications_enabled=excluded.notifications_enabled, "
          "close_to_tray=excluded.close_to_tray, theme_mode=excluded.theme_mode, "
          "onboarding_completed=excluded.onboarding_completed, "
          "background_sync_enabled=excluded.background_sync_enabled, "
          "background_sync_unmetered_only=excluded.background_sync_unmetered_only, "
          "locale=excluded.locale")
        .bind(1, settings.deviceName)
        .bind(2, settings.launchAtLogin)
        .bind(3, settings.notificationsEnabled)
        .bind(4, settings.closeToTray)
        .bind(5, toName(settings.themeMode))
        .bind(6, settings.onboardingCompleted)
        .bind(7, settings.backgroundSyncEnabled)
        .bind(8, settings.backgroundSyncUnmeteredOnly)
        .bind(9, toName(settings.locale))
        .run();
}

}  // namespace

// ---- connection ---------------------------------------------------------------

struct AppDatabase::ActivityQueries {
    // Prepares all the statements together, so the tables must already be migrated. In recentKeys,
    // the id settles ties: of two reports started in the same millisecond, the one stored later
    // comes first.
    explicit ActivityQueries(sqlite::Database& db)
        : recentKeys(db.prepare("SELECT id, started_at_ms FROM activity "
                                "ORDER BY started_at_ms DESC, id DESC LIMIT ?")),
          reportWithId(db.prepare("SELECT pairing_id, report_json FROM activity WHERE id = ?")),
          countSince(db.prepare("SELECT COUNT(*) FROM activity WHERE started_at_ms >= ?")),
          begin(db.prepare("BEGIN")),
          commit(db.prepare("COMMIT")) {}

    sqlite::Statement recentKeys;
    sqlite::Statement reportWithId;
    sqlite::Statement countSince;
    sqlite::Statement begin;
    sqlite::Statement commit;
};

namespace {

// Resets a kept statement after its use, so that it holds no read open.
struct ResetAfterUse {
    sqlite::Statement& statement;
    // As a destructor this also runs when reading a row throws or the method returns early.
    ~ResetAfterUse() { statement.reset(); }
};

}  // namespace

// A migration that fails throws out of the constructor, so no AppDatabase ever exists over tables
// of an older layout.
AppDatabase::AppDatabase(sqlite::Database connection) : db_(std::move(connection)) {
    migrate();
}

// The kept statements belong to the connection: they are dropped rather than
// moved with it, and made anew when next needed.
AppDatabase::AppDatabase(AppDatabase&& other) noexcept
    : db_((other.activityQueries_.reset(), std::move(other.db_))) {}

AppDatabase& AppDatabase::operator=(AppDatabase&& other) noexcept {
    // Without this test, a self-move would drop the statements and then move the connection onto
    // itself.
    if (this != &other) {
        // Both sets go before the connection moves: this object's belong to the connection about
        // to be replaced, the other's to the one being handed over.
        activityQueries_.reset();
        other.activityQueries_.reset();
        db_ = std::move(other.db_);
    }
    return *this;
}

AppDatabase::~AppDatabase() {
    // Done by hand so that the statements are gone before the connection, whatever order the
    // members are declared in.
    activityQueries_.reset();
}

// Prepares the statements on first use. The reference is good until the next close() or move, both
// of which destroy them.
AppDatabase::ActivityQueries& AppDatabase::activityQueries() {
    if (!activityQueries_)
        activityQueries_ = std::make_unique<ActivityQueries>(db_);
    return *activityQueries_;
}

int AppDatabase::userVersion() {
    return userVersion(db_);
}

void AppDatabase::close() {
    // Comes first because SQLite does not fully close a connection that still has unfinalized
    // statements.
    activityQueries_.reset();
    db_.close();
}

// ---- accounts -----------------------------------------------------------------

std::vector<Account> AppDatabase::listAccounts() {
    auto st = db_.prepare("SELECT * FROM accounts ORDER BY label");
    std::vector<Account> accounts;
    while (st.step())
        accounts.push_back(accountFrom(st));
    return accounts;
}

void AppDatabase::insertAccount(const Account& account) {
    insertAccountRow(db_, account);
}

// Does not touch the legacy columns that insertAccountRow fills. An id that is not stored changes
// no row and raises no error.
void AppDatabase::updateAccount(const Account& account) {
    db_.prepare("UPDATE accounts SET label=?, kind=?, settings_json=? WHERE id=?")
        .bind(1, account.label)
        .bind(2, toName(account.kind))
        .bind(3, settingsJson(account.settings))
        .bind(4, account.id)
        .run();
}

// Credentials are not part of this: they live in the keychain under the same id and have to be
// removed there.
void AppDatabase::deleteAccount(const std::string& id) {
    db_.prepare("DELETE FROM accounts WHERE id=?").bind(1, id).run();
}

// ---- pairings -----------------------------------------------------------------

std::vector<Pairing> AppDatabase::listPairings() {
    return app_database_detail::listPairings(db_);
}

// Validates first, so a refused pairing starts no transaction. The pairing and its recommended
// rules are then stored together, and a failure while writing a rule does not leave a pairing
// without them.
void AppDatabase::insertPairing(const Pairing& pairing) {
    validatePairing(pairing);
    inTransaction(db_, [&] {
        insertPairingRow(db_, pairing);
        insertRecommendedRules(db_, pairing.id);
    });
}

// Leaves the filter rules alone, which have their own methods. As with accounts, an unknown id is
// silently ignored.
void AppDatabase::updatePairing(const Pairing& pairing) {
    validatePairing(pairing);
    db_.prepare(
           "UPDATE pairings SET name=?, local_path=?, account_id=?, remote_prefix=?, "
           "direction=?, schedule_kind=?, interval_minutes=?, paused=?, concurrency=? WHERE id=?")
        .bind(1, pairing.name)
        .bind(2, pairing.localPath)
        .bind(3, pairing.accountId)
        .bind(4, pairing.remotePrefix)
        .bind(5, pairing.direction)
        .bind(6, toName(pairing.scheduleKind))
        .bind(7, pairing.intervalMinutes)
        .bind(8, pairing.paused)
        .bind(9, pairing.concurrency)
        .bind(10, pairing.id)
        .run();
}

// Deletes what refers to the pairing before the pairing itself, all in one transaction, so a
// failure midway does not leave a pairing that has lost its history or rules.
void AppDatabase::deletePairing(const std::string& id) {
    inTransaction(db_, [&] {
        db_.prepare("DELETE FROM activity WHERE pairing_id=?").bind(1, id).run();
        db_.prepare("DELETE FROM runs_in_progress WHERE pairing_id=?").bind(1, id).run();
        db_.prepare("DELETE FROM conflicts WHERE pairing_id=?").bind(1, id).run();
        db_.prepare("DELETE FROM filter_rules WHERE pairing_id=?").bind(1, id).run();
        db_.prepare("DELETE FROM pairings WHERE id=?").bind(1, id).run();
    });
}

// ---- filter rules -------------------------------------------------------------

std::vector<FilterRuleRecord> AppDatabase::listFilterRules(const std::string& pairingId) {
    // The id as second key keeps the order stable should two rules share a position.
    auto st = db_.prepare("SELECT * FROM filter_rules WHERE pairing_id = ? ORDER BY position, id");
    st.bind(1, pairingId);
    std::vector<FilterRuleRecord> records;
    while (st.step())
        records.push_back(filterRuleRecordFrom(st));
    return records;
}

// Checks the new list before deleting anything, so a bad one leaves the stored rules as they were.
// An empty list is allowed and removes them all.
void AppDatabase::replaceFilterRules(const std::string& pairingId,
                                     const std::vector<FilterRuleRecord>& records) {
    validateRules(pairingId, records);
    inTransaction(db_, [&] {
        db_.prepare("DELETE FROM filter_rules WHERE pairing_id = ?").bind(1, pairingId).run();
        for (std::size_t i = 0; i < records.size(); ++i) {
            insertFilterRule(db_, records[i], static_cast<std::int64_t>(i));
        }
    });
}

// Takes the ids in their new order and writes each one's index as its position. The list must name
// exactly the stored rules of the pairing, each once, or nothing changes.
void AppDatabase::reorderFilterRules(const std::string& pairingId,
                                     const std::vector<std::string>& orderedIds) {
    std::set<std::string> current;
    for (const FilterRuleRecord& record : listFilterRules(pairingId))
        current.insert(record.id);
    std::set<std::string> given;
    // Equal size, no repeats and no unknown id together mean the same set. With a, b, c stored,
    // the list c, a, b passes; a, b fails on size, a, a, b at the second a, and a, b, d at d.
    bool valid = current.size() == orderedIds.size();
    for (const std::string& id : orderedIds) {
        if (!valid)
            break;
        valid = given.insert(id).second && current.count(id) == 1;
    }
    if (!valid)
        throw ArgumentError(std::string(app_database_messages::kRuleOrderInvalid));

    // Midway two rules can share a position: with a, b, c at 0, 1, 2 and the new order c, a, b,
    // both a and c are at 0 after the first update. The transaction hides this from other
    // connections.
    inTransaction(db_, [&] {
        auto st =
            db_.prepare("UPDATE filter_rules SET position = ? WHERE id = ? AND pairing_id = ?");
        for (std::size_t i = 0; i < orderedIds.size(); ++i) {
            // SQLite accepts new bindings only on a statement that was reset after its last run,
            // so this has to precede the bindings in each round.
            st.reset();
            st.bind(1, static_cast<std::int64_t>(i))
                .bind(2, orderedIds[i])
                .bind(3, pairingId)
                .run();
        }
    });
}

// ---- activity -----------------------------------------------------------------

namespace {

// The reports of the home screen's activity section.
constexpr int kRecentReports = static_cast<int>(AppDatabase::kRecentReportCount);

}  // namespace

// The pairing and the start time get columns of their own beside the JSON, so that the queries can
// filter and sort without parsing reports. Opens no transaction, so that callers can include it in
// theirs.
void AppDatabase::insertReport(const std::string& pairingId, const SyncReport& report) {
    db_.prepare("INSERT INTO activity (pairing_id, started_at_ms, report_json) VALUES (?, ?, ?)")
        .bind(1, pairingId)
        .bind(2, report.startedAtMs)
        .bind(3, report.toJsonText())
        .run();
}

// Marks a run as under way. The returned id belongs in recordRunEnd, which removes the mark; a
// mark that stays behind is what recordInterruptedRuns later reports as a failed run.
std::int64_t AppDatabase::insertRunStart(const std::string& pairingId, std::int64_t startedAtMs) {
    db_.prepare("INSERT INTO runs_in_progress (pairing_id, started_at_ms) VALUES (?, ?)")
        .bind(1, pairingId)
        .bind(2, startedAtMs)
        .run();
    // SQLite keeps this value per connection, so it has to be read before another insert on the
    // same connection replaces it.
    return sqlite3_last_insert_rowid(db_.handle());
}

void AppDatabase::recordRunEnd(const std::string& pairingId, std::optional<std::int64_t> runId,
                               const SyncReport& report, bool withConflicts) {
    // The report and the removal of the mark belong together. If the process died between them,
    // the finished run would still be marked, and recordInterruptedRuns would add a second, failed
    // report for it.
    inTransaction(db_, [&] {
        insertReport(pairingId, report);
        // Without this flag the conflicts are still in the stored report, but get no rows, so
        // listOpenConflicts does not offer them.
        if (withConflicts) {
            for (const ConflictRecord& conflict : report.conflicts)
                insertConflict(pairingId, conflict, report.startedAtMs);
        }
        // Empty when no start was recorded for the run; there is no mark to remove then.
        if (runId)
            deleteRunStart(*runId);
    });
}

void AppDatabase::deleteRunStart(std::int64_t runId) {
    db_.prepare("DELETE FROM runs_in_progress WHERE id = ?").bind(1, runId).run();
}

// Turns the marks left by runs that never recorded an end into failed reports, and returns how
// many it stored. Call it only while no run is under way: it cannot tell a live run's mark from an
// abandoned one and clears the whole table.
std::int64_t AppDatabase::recordInterruptedRuns(std::optional<std::int64_t> endedAtMs) {
    std::int64_t stored = 0;
    inTransaction(db_, [&] {
        // Marks of pairings that no longer exist get no report and are not counted, but the delete
        // at the end removes them too.
        auto st = db_.prepare(
            "SELECT r.pairing_id, r.started_at_ms FROM runs_in_progress r "
            "WHERE EXISTS (SELECT 1 FROM pairings p WHERE p.id = r.pairing_id) ORDER BY r.id");
        // Collected in full first, so that the read is over before the loop writes reports and the
        // table is emptied.
        std::vector<std::pair<std::string, std::int64_t>> runs;
        while (st.step())
            runs.emplace_back(st.requireText(0), st.requireInt64(1));
        for (const auto& [pairingId, startedAtMs] : runs) {
            SyncReport report;
            report.pairingId = pairingId;
            report.startedAtMs = startedAtMs;
            // With a start at 1000 and an end at 61000 the duration is 60000. If the clock was set
            // back and the end reads 500, it is 0 and not -500; with no known end it is 0 as well.
            report.durationMs = endedAtMs ? std::max<std::int64_t>(*endedAtMs - startedAtMs, 0) : 0;
            report.status = SyncStatus::failed;
            // The empty path ties the failure to no particular file.
            report.failures.push_back(FileFailure{"", std::string(kRunInterruptedText)});
            insertReport(pairingId, report);
            ++stored;
        }
        // Part of the same transaction: if storing a report fails, the marks remain for the next
        // attempt, and none is reported twice.
        db_.exec("DELETE FROM runs_in_progress");
    });
    return stored;
}

// Newest first, by start time and then by id. SQLite reads a negative limit as no limit.
std::vector<SyncReport> AppDatabase::listReports(const std::string& pairingId, std::int64_t limit) {
    auto st = db_.prepare(
        "SELECT report_json FROM activity WHERE pairing_id = ? "
        "ORDER BY started_at_ms DESC, id DESC LIMIT ?");
    st.bind(1, pairingId).bind(2, limit);
    std::vector<SyncReport> reports;
    while (st.step())
        reports.push_back(reportFrom(st.requireText(0)));
    return reports;
}

std::optional<SyncReport> AppDatabase::lastReport(const std::string& pairingId) {
    std::vector<SyncReport> reports = listReports(pairingId, 1);
    if (reports.empty())
        return std::nullopt;
    // front() gives a reference into the local vector; without the move, the whole report would be
    // copied.
    return std::move(reports.front());
}

// The start of the latest run that ended ok or partial. With an ok run at 100 and a failed one at
// 200 this gives 100, while lastReportStartedAtMs gives 200. The two names in the query must match
// the status names that reports are written with.
std::optional<std::int64_t> AppDatabase::lastSyncedAtMs(const std::string& pairingId) {
    auto st = db_.prepare(
        "SELECT MAX(started_at_ms) FROM activity WHERE pairing_id = ? "
        "AND json_extract(report_json, '$.status') IN ('ok', 'partial')");
    st.bind(1, pairingId);
    // MAX without GROUP BY returns one row even when nothing matched, with null in it. The null
    // test is therefore what detects a pairing without such a report.
    if (!st.step() || st.isNull(0))
        return std::nullopt;
    return st.columnInt64(0);
}

std::optional<std::int64_t> AppDatabase::lastReportStartedAtMs(const std::string& pairingId) {
    auto st = db_.prepare("SELECT MAX(started_at_ms) FROM activity WHERE pairing_id = ?");
    st.bind(1, pairingId);
    if (!st.step() || st.isNull(0))
        return std::nullopt;
    return st.columnInt64(0);
}

// Walks the activity from the newest row down and stops as soon as each wanted pairing has its
// report. A pairing that has none is missing from the result and makes the walk go through the
// whole table.
std::map<std::string, SyncReport> AppDatabase::lastReports(
    const std::vector<std::string>& pairingIds) {
    // Holds the pairings still to be found. As a set it also absorbs ids that were passed twice.
    std::set<std::string> wanted(pairingIds.begin(), pairingIds.end());
    std::map<std::string, SyncReport> reports;
    if (wanted.empty())
        return reports;
    // The order of listReports; a row's report is read only when it is the
    // first one of its pairing.
    auto st = db_.prepare(
        "SELECT pairing_id, report_json FROM activity ORDER BY started_at_ms DESC, id DESC");
    while (!wanted.empty() && st.step()) {
        const auto it = wanted.find(st.requireText(0));
        if (it == wanted.end())
            continue;
        // Copies the id out of the set, so it must come before the erase that ends the iterator's
        // life.
        reports.emplace(*it, reportFrom(st.requireText(1)));
        wanted.erase(it);
    }
    return reports;
}

// The newest reports over all pairings together, so a busy pairing can crowd out the others. One
// unreadable report fails the whole list.
std::vector<PairingReport> AppDatabase::listRecentReports() {
    auto st = db_.prepare(
        "SELECT pairing_id, report_json FROM activity "
        "ORDER BY started_at_ms DESC, id DESC LIMIT ?");
    st.bind(1, kRecentReports);
    std::vector<PairingReport> reports;
    while (st.step()) {
        reports.push_back(PairingReport{st.requireText(0), reportFrom(st.requireText(1))});
    }
    return reports;
}

// The same rows in the same order as listRecentReports, but without reading any report text.
// reportWithId then loads a single report for a key.
std::vector<AppDatabase::ReportKey> AppDatabase::listRecentReportKeys() {
    sqlite::Statement& st = activityQueries().recentKeys;
    // Declared before the first binding, so that the kept statement is reset however the method
    // ends, and the next call can bind it again.
    const ResetAfterUse reset{st};
    st.bind(1, kRecentReports);
    std::vector<ReportKey> keys;
    keys.reserve(kRecentReports);
    while (st.step())
        keys.push_back(ReportKey{st.requireInt64(0), st.requireInt64(1)});
    return keys;
}

// Returns nothing when the id is not stored, for example because the pairing was deleted after its
// keys were listed.
std::optional<PairingReport> AppDatabase::reportWithId(std::int64_t id) {
    sqlite::Statement& st = activityQueries().reportWithId;
    // The returned report is built before this destructor runs, so the row is still there while
    // its columns are read.
    const ResetAfterUse reset{st};
    st.bind(1, id);
    if (!st.step())
        return std::nullopt;
    return PairingReport{st.requireText(0), reportFrom(st.requireText(1))};
}

std::map<std::string, std::map<SyncStatus, std::int64_t>> AppDatabase::reportCountsSince(
    std::int64_t sinceMs) {
    // Lets SQLite take the status out of the JSON and count, so that no report is parsed in full.
    // The boundary is inclusive: a report started exactly at sinceMs counts.
    auto st = db_.prepare(
        "SELECT pairing_id, json_extract(report_json, '$.status') AS status, COUNT(*) "
        "FROM activity WHERE started_at_ms >= ? GROUP BY pairing_id, status");
    st.bind(1, sinceMs);
    std::map<std::string, std::map<SyncStatus, std::int64_t>> counts;
    while (st.step()) {
        // The reader of the reports refuses a status it does not know; so
        // does the count.
        const std::optional<SyncStatus> status = syncStatusFromName(st.requireText(1));
        if (!status)
            throw FormatError("A stored report has an unknown status");
        // The grouping yields one row per pairing and status, so plain assignment is enough. A
        // status without reports has no entry, not a 0.
        counts[st.requireText(0)][*status] = st.requireInt64(2);
    }
    return counts;
}

// Counts over all pairings, with the same inclusive boundary as reportCountsSince.
std::int64_t AppDatabase::reportCountSince(std::int64_t sinceMs) {
    sqlite::Statement& st = activityQueries().countSince;
    const ResetAfterUse reset{st};
    st.bind(1, sinceMs);
    return st.step() ? st.requireInt64(0) : 0;
}

// Runs the body inside one transaction, so that all its queries see the same state even if another
// connection writes in between. The body must not close or move this database, because the kept
// statements are used again after it.
void AppDatabase::inOneRead(const std::function<void()>& body) {
    // Autocommit is off inside an open transaction. SQLite does not nest BEGIN, so the body simply
    // joins that transaction, and ending it stays with whoever began it.
    if (sqlite3_get_autocommit(db_.handle()) == 0) {
        body();
        return;
    }
    ActivityQueries& queries = activityQueries();
    {
        // The inner block resets the BEGIN statement before the body runs.
        const ResetAfterUse reset{queries.begin};
        queries.begin.run();
    }
    // The commit is inside the try as well, so a failing commit is also rolled back. Leaving the
    // block resets the commit statement before the rollback starts.
    try {
        body();
        const ResetAfterUse reset{queries.commit};
        queries.commit.run();
    } catch (...) {
        sqlite::rollbackAfterFailure(db_);
        throw;
    }
}

// ---- conflicts ----------------------------------------------------------------

void AppDatabase::insertConflict(const std::string& pairingId, const ConflictRecord& conflict,
                                 std::int64_t createdAtMs) {
    // Gives no resolved_at_ms: a null there is what marks a conflict as open for the queries that
    // follow.
    db_.prepare(
           "INSERT INTO conflicts (pairing_id, rel_path, conflict_rel_path, device, "
           "created_at_ms) VALUES (?, ?, ?, ?, ?)")
        .bind(1, pairingId)
        .bind(2, conflict.relPath)
        .bind(3, conflict.conflictRelPath)
        .bind(4, conflict.device)
        .bind(5, createdAtMs)
        .run();
}

// A pairing without open conflicts has no entry in the map, so a missing key means 0.
std::map<std::string, std::int64_t> AppDatabase::openConflictCounts() {
    auto st = db_.prepare(
        "SELECT pairing_id, COUNT(*) AS n FROM conflicts WHERE resolved_at_ms IS NULL "
        "GROUP BY pairing_id");
    std::map<std::string, std::int64_t> counts;
    while (st.step())
        counts[st.requireText(0)] = st.requireInt64(1);
    return counts;
}

std::vector<ConflictRow> AppDatabase::listOpenConflicts(const std::string& pairingId) {
    auto st = db_.prepare(
        "SELECT * FROM conflicts WHERE pairing_id = ? AND resolved_at_ms IS NULL "
        "ORDER BY created_at_ms ASC, id ASC");
    st.bind(1, pairingId);
    // The columns are looked up once, ahead of the loop, instead of by name for each row.
    const int id = st.columnIndex("id");
    const int relPath = st.columnIndex("rel_path");
    const int conflictRelPath = st.columnIndex("conflict_rel_path");
    std::vector<ConflictRow> rows;
    while (st.step()) {
        rows.push_back(ConflictRow{st.requireInt64(id), st.requireText(relPath),
                                   st.requireText(conflictRelPath)});
    }
    return rows;
}

// Does not test whether the conflict is still open: resolving it again overwrites the earlier time
// and resolution. An unknown id changes nothing.
void AppDatabase::resolveConflict(std::int64_t id, ConflictResolution resolution,
                                  std::int64_t resolvedAtMs) {
    db_.prepare("UPDATE conflicts SET resolved_at_ms = ?, resolution = ? WHERE id = ?")
        .bind(1, resolvedAtMs)
        .bind(2, toName(resolution))
        .bind(3, id)
        .run();
}

// Resolves all the conflicts or none. An empty map returns before a transaction is opened.
void AppDatabase::resolveConflicts(const std::map<std::int64_t, ConflictResolution>& resolutions,
                                   std::int64_t resolvedAtMs) {
    if (resolutions.empty())
        return;
    inTransaction(db_, [&] { markResolved(resolutions, resolvedAtMs); });
}

void AppDatabase::recordResolvedConflicts(
    const std::string& pairingId, const std::map<std::int64_t, ConflictResolution>& resolutions,
    std::int64_t resolvedAtMs) {
    if (resolutions.empty())
        return;
    // The note is an ordinary report with status ok, so it shows among the activity and counts for
    // lastSyncedAtMs too. Its text is made from the number of resolutions, for instance 3 for a
    // map of three.
    SyncReport note;
    note.pairingId = pairingId;
    note.startedAtMs = resolvedAtMs;
    note.status = SyncStatus::ok;
    note.notes = {conflictResolutionNote(static_cast<std::int64_t>(resolutions.size()))};
    // Commits the marks and the note together, so the activity does not mention conflicts that are
    // in fact still open.
    inTransaction(db_, [&] {
        markResolved(resolutions, resolvedAtMs);
        insertReport(pairingId, note);
    });
}

// Opens no transaction itself; both callers run it inside theirs.
void AppDatabase::markResolved(const std::map<std::int64_t, ConflictResolution>& resolutions,
                               std::int64_t resolvedAtMs) {
    auto st = db_.prepare("UPDATE conflicts SET resolved_at_ms = ?, resolution = ? WHERE id = ?");
    for (const auto& [id, resolution] : resolutions) {
        // Needed from the second round on, when the statement has already run.
        st.reset();
        st.bind(1, resolvedAtMs).bind(2, toName(resolution)).bind(3, id).run();
    }
}

// ---- settings -----------------------------------------------------------------

AppSettings AppDatabase::loadSettings() {
    auto st = db_.prepare("SELECT * FROM settings WHERE id = 1");
    // Before the first save there is no row, and the defaults of AppSettings apply. Nothing is
    // written here.
    if (!st.step())
        return AppSettings{};
    auto flag = [&](const char* column) { return st.requireInt64(st.columnIndex(column)) != 0; };
    const std::string themeName = st.requireText(st.columnIndex("theme_mode"));
    const std::optional<AppThemeMode> themeMode = appThemeModeFromName(themeName);
    // Unlike the language below, an unknown theme name fails the read.
    if (!themeMode)
        unknownEnumName(themeName);
    // An unknown language (one a later release added) falls back to the
    // system's language instead of failing.
    const AppLocale locale =
        appLocaleFromName(st.requireText(st.columnIndex("locale"))).value_or(AppLocale::system);
    return AppSettings{
        .deviceName = st.requireText(st.columnIndex("device_name")),
        .launchAtLogin = flag("launch_at_login"),
        .notificationsEnabled = flag("notifications_enabled"),
        .closeToTray = flag("close_to_tray"),
        .themeMode = *themeMode,
        .locale = locale,
        .onboardingCompleted = flag("onboarding_completed"),
        .backgroundSyncEnabled = flag("background_sync_enabled"),
        .backgroundSyncUnmeteredOnly = flag("background_sync_unmetered_only"),
    };
}

void AppDatabase::saveSettings(const AppSettings& settings) {
    saveSettingsRow(db_, settings);
}

// ---- setup --------------------------------------------------------------------

SetupDocument AppDatabase::exportSetup(std::chrono::system_clock::time_point now) {
    // The time is rounded down to whole microseconds, so 1.2345678 s becomes 1.234567 s.
    SetupDocument document{
        .exportedAt = std::chrono::floor<std::chrono::microseconds>(now),
        .settings = loadSettings(),
        .accounts = listAccounts(),
        .pairings = listPairings(),
        .filtersByPairing = {},
    };
    for (const Pairing& pairing : document.pairings) {
        // Gives each pairing an entry, even an empty one when it has no rules. replaceSetup looks
        // entries up with at() and depends on that.
        document.filtersByPairing[pairing.id] = listFilterRules(pairing.id);
    }
    return document;
}

// Replaces accounts, pairings and rules by those of the document and drops all history. Everything
// that can be checked or read beforehand comes before the transaction, so a refused document
// deletes nothing.
void AppDatabase::replaceSetup(const SetupDocument& document) {
    document.validate();
    // Has to be read before the deletes, after which every database would look fresh.
    const bool fresh = listAccounts().empty() && listPairings().empty();
    // Starts from this device's own settings, so its name, language and login choice survive.
    // Onboarding counts as done, since a setup is now in place.
    AppSettings settings = loadSettings().copyWith({.onboardingCompleted = true});
    if (fresh && document.settings) {
        // Only these two settings are taken from the document, and only on a device that had
        // neither accounts nor pairings. Elsewhere the user's own choice stands.
        settings =
            settings.copyWith({.notificationsEnabled = document.settings->notificationsEnabled,
                               .themeMode = document.settings->themeMode});
    }
    // Rows that refer to others are deleted first and inserted last: rules before pairings before
    // accounts on the way out, the reverse on the way in.
    inTransaction(db_, [&] {
        db_.exec("DELETE FROM activity");
        db_.exec("DELETE FROM runs_in_progress");
        db_.exec("DELETE FROM conflicts");
        db_.exec("DELETE FROM filter_rules");
        db_.exec("DELETE FROM pairings");
        db_.exec("DELETE FROM accounts");
        for (const Account& account : document.accounts)
            insertAccountRow(db_, account);
        for (const Pairing& pairing : document.pairings) {
            // Credentials never travel: an imported pairing waits, paused,
            // until the user has entered them.
            insertPairingRow(db_, pairing.copyWith({.paused = true}));
            // at() throws for a pairing without an entry, so the document must hold one for each
            // of its pairings, even if the list is empty.
            for (const FilterRuleRecord& record : document.filtersByPairing.at(pairing.id)) {
                insertFilterRule(db_, record);
            }
        }
        // Saved within the transaction, so onboarding is not marked as done when the import fails.
        saveSettingsRow(db_, settings);
    });
}

}  // namespace wendlemark
