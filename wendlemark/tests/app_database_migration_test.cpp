/*
 * Opens database files of several schema versions with AppDatabase and checks the schema, data and
 * version number they end up with. The usual path is to build an old file through a raw
 * connection, close it by leaving its scope, construct AppDatabase on the same path, and read the
 * result through another raw connection. The outstanding steps run in the constructor, so a
 * failing step shows as an SqliteError from construction. Step n takes a file from version n - 1
 * to n, which is how the cases choose their starting version.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <set>

#include "app_db_test_support.h"
#include "data/host_name.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

using test::columnsOf;
using test::fileAtVersion;
using test::hasColumn;
using test::queryInt;
using test::queryText;

// GoogleTest builds a new fixture for each test, so each one starts with its own directory and no
// database file in it.
class AppDatabaseMigrationTest : public ::testing::Test {
protected:
    std::string path() const { return (dir_ / "wendlemark.db").string(); }
    testkit::TempDir dir_;
};

TEST_F(AppDatabaseMigrationTest,
       NewFileReachesTheCurrentVersionWithEmptyTablesAndTheActivityIndex) {
    {
        // Lives in its own scope so that its connection is closed before the file is read through
        // another one.
        AppDatabase db{sqlite::Database(path())};
        EXPECT_EQ(db.userVersion(), 10);
    }
    sqlite::Database raw(path());
    std::set<std::string> objects;
    // Names beginning with sqlite_ belong to SQLite itself, such as its automatic indexes, and
    // would otherwise turn up among the application's objects.
    auto st =
        raw.prepare("SELECT type || ':' || name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'");
    while (st.step())
        objects.insert(st.columnText(0));
    // Whole sets are compared, so an unexpected extra table or index fails the test as well as a
    // missing one.
    EXPECT_EQ(objects,
              (std::set<std::string>{"table:accounts", "table:pairings", "table:activity",
                                     "table:conflicts", "table:settings", "table:filter_rules",
                                     "table:runs_in_progress", "index:activity_started_at"}));
    for (const char* table : {"accounts", "pairings", "activity", "conflicts", "settings",
                              "filter_rules", "runs_in_progress"}) {
        EXPECT_EQ(queryInt(raw, std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
    }

    using Columns = std::vector<std::string>;
    // The order counts too. ALTER TABLE ADD COLUMN appends, so columns that a later step adds,
    // such as kind and settings_json, stand last.
    EXPECT_EQ(columnsOf(raw, "accounts"),
              (Columns{"id", "label", "type", "endpoint", "port", "use_ssl", "region", "bucket",
                       "kind", "settings_json"}));
    EXPECT_EQ(columnsOf(raw, "pairings"),
              (Columns{"id", "name", "local_path", "account_id", "remote_prefix", "direction",
                       "schedule_kind", "interval_minutes", "paused", "concurrency"}));
    EXPECT_EQ(columnsOf(raw, "activity"),
              (Columns{"id", "pairing_id", "started_at_ms", "report_json"}));
    EXPECT_EQ(columnsOf(raw, "conflicts"),
              (Columns{"id", "pairing_id", "rel_path", "conflict_rel_path", "device",
                       "created_at_ms", "resolved_at_ms", "resolution"}));
    EXPECT_EQ(columnsOf(raw, "settings"),
              (Columns{"id", "device_name", "launch_at_login", "notifications_enabled",
                       "close_to_tray", "theme_mode", "onboarding_completed",
                       "background_sync_enabled", "background_sync_unmetered_only", "locale"}));
    EXPECT_EQ(
        columnsOf(raw, "filter_rules"),
        (Columns{"id", "pairing_id", "position", "action", "target", "pattern", "enabled",
                 "min_size_bytes", "max_size_bytes", "modified_after_ms", "modified_before_ms"}));

    // Step 1 made accounts, so the legacy columns have no defaults; the
    // concurrency CHECK added by ALTER TABLE is enforced.
    EXPECT_EQ(queryText(raw,
                        "SELECT dflt_value FROM pragma_table_info('accounts') "
                        "WHERE name = 'endpoint'"),
              "NULL");
    EXPECT_THROW(raw.exec("INSERT INTO pairings (id, name, local_path, account_id, "
                          "remote_prefix, direction, concurrency) "
                          "VALUES ('p', 'n', '/l', 'a', '', 'push', 3)"),
                 SqliteError);
}

// Trace callback for SQLite: for SQLITE_TRACE_STMT the third argument is the statement about to
// run, and the context is the pointer given at registration, here the list that collects the SQL
// texts.
int traceStatement(unsigned, void* context, void* statement, void*) {
    auto* seen = static_cast<std::vector<std::string>*>(context);
    seen->push_back(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
    return 0;
}

// Opening a file that is already current must cost one statement. The whole list is compared, so
// any further statement in the constructor fails the test.
TEST_F(AppDatabaseMigrationTest, CurrentFileRunsOnlyTheVersionRead) {
    // The returned connection is not kept, so it closes at the end of this statement and leaves
    // just the file.
    fileAtVersion(path(), AppDatabase::kSchemaVersion);
    sqlite::Database connection(path());
    // Declared before the database so that it is destroyed after it: the trace writes into this
    // list for as long as the connection runs statements.
    std::vector<std::string> statements;
    // Registered before the connection is moved into AppDatabase, because the constructor's own
    // statements are the ones to catch.
    sqlite3_trace_v2(connection.handle(), SQLITE_TRACE_STMT, &traceStatement, &statements);
    AppDatabase db{std::move(connection)};
    EXPECT_EQ(statements, std::vector<std::string>{"PRAGMA user_version"});
}

TEST_F(AppDatabaseMigrationTest, NewerFileIsUsedUnchanged) {
    {
        sqlite::Database raw = fileAtVersion(path(), AppDatabase::kSchemaVersion);
        raw.exec("ALTER TABLE settings ADD COLUMN accent TEXT; PRAGMA user_version = 10");
    }
    AppDatabase db{sqlite::Database(path())};
    EXPECT_EQ(db.userVersion(), 10);
    db.insertAccount(
        Account{.id = "a", .label = "A", .kind = ProviderKind::webdav, .settings = {}});
    db.saveSettings(AppSettings{.deviceName = "desk"});
    EXPECT_EQ(db.listAccounts().size(), 1u);
    EXPECT_EQ(db.loadSettings().deviceName, "desk");
    sqlite::Database raw(path());
    EXPECT_TRUE(hasColumn(raw, "settings", "accent"));
}

// A version-4 file as the releases of that time left it.
void fillVersion4(sqlite::Database& raw, bool withSettingsRow) {
    // One account with two pairings, one on an interval of 15 minutes and one manual without an
    // interval. The new columns are not named here, as they do not exist at version 4.
    raw.exec(
        "INSERT INTO accounts (id, label, endpoint, port, use_ssl, region, bucket) "
        "VALUES ('acc', 'Main', 'https://s3.example.com', 443, 1, 'eu-west-1', 'photos');"
        "INSERT INTO pairings (id, name, local_path, account_id, remote_prefix, direction, "
        "schedule_kind, interval_minutes) "
        "VALUES ('p1', 'Work', '/home/u/work', 'acc', 'work', 'push', 'interval', 15),"
        "       ('p2', 'Archive', '/home/u/archive', 'acc', '', 'twoWay', 'manual', NULL);");
    // Optional, because the migration has to cope with a file that has pairings but never had its
    // settings saved.
    if (withSettingsRow) {
        raw.exec(
            "INSERT INTO settings (id, device_name, launch_at_login, notifications_enabled, "
            "close_to_tray, theme_mode) VALUES (1, 'old-laptop', 1, 0, 0, 'dark')");
    }
}

// Takes a version 4 file that was in use through all later steps, once with a settings row and
// once without, and checks each table for kept and newly filled values.
TEST_F(AppDatabaseMigrationTest, Version4WithDataReachesTheCurrentVersion) {
    struct Case {
        bool withSettingsRow;
        std::string deviceName;
        std::int64_t launchAtLogin, notifications, closeToTray;
        std::string theme;
    };
    // A stored row must keep its values. Without one the migration has to insert a row, which gets
    // this machine's host name and the defaults 0, 1, 1 and "system".
    const Case cases[] = {
        {true, "old-laptop", 1, 0, 0, "dark"},
        {false, hostName(), 0, 1, 1, "system"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.withSettingsRow ? "settings row present" : "settings row missing");
        // A directory per case: in a shared one the second case would meet the file that the first
        // has already migrated.
        testkit::TempDir dir;
        const std::string file = (dir / "wendlemark.db").string();
        {
            sqlite::Database raw = fileAtVersion(file, 4);
            fillVersion4(raw, c.withSettingsRow);
        }
        AppDatabase db{sqlite::Database(file)};
        EXPECT_EQ(db.userVersion(), AppDatabase::kSchemaVersion);

        sqlite::Database raw(file);
        // One row in both cases: the stored row is not doubled, and a missing one is created.
        EXPECT_EQ(queryInt(raw, "SELECT COUNT(*) FROM settings"), 1);
        EXPECT_EQ(queryText(raw, "SELECT device_name FROM settings"), c.deviceName);
        EXPECT_EQ(queryInt(raw, "SELECT launch_at_login FROM settings"), c.launchAtLogin);
        EXPECT_EQ(queryInt(raw, "SELECT notifications_enabled FROM settings"), c.notifications);
        EXPECT_EQ(queryInt(raw, "SELECT close_to_tray FROM settings"), c.closeToTray);
        EXPECT_EQ(queryText(raw, "SELECT theme_mode FROM settings"), c.theme);
        // The file holds an account and pairings, so its user is past the introduction. The test
        // of a version 4 file without data expects the opposite.
        EXPECT_EQ(queryInt(raw, "SELECT onboarding_completed FROM settings"), 1);
        EXPECT_EQ(queryInt(raw, "SELECT background_sync_enabled FROM settings"), 1);
        EXPECT_EQ(queryInt(raw, "SELECT background_sync_unmetered_only FROM settings"), 1);
        EXPECT_EQ(queryText(raw, "SELECT locale FROM settings"), "system");

        // Each pairing gives paused/concurrency, so both must read 0/4: not paused, with a
        // concurrency of 4.
        EXPECT_EQ(queryText(raw,
                            "SELECT group_concat(paused || '/' || concurrency, ' ') FROM "
                            "(SELECT * FROM pairings ORDER BY id)"),
                  "0/4 0/4");
        for (const char* pairingId : {"p1", "p2"}) {
            const std::vector<FilterRuleRecord> rules = db.listFilterRules(pairingId);
            // Stops the test on a wrong count, since the elements 0 and 3 are read below.
            ASSERT_EQ(rules.size(), 4u) << pairingId;
            for (std::size_t i = 0; i < rules.size(); ++i) {
                // Ids are built from the pairing id and the position, p1:recommended:0 to
                // p1:recommended:3, which keeps them distinct between the two pairings.
                EXPECT_EQ(rules[i].id,
                          std::string(pairingId) + ":recommended:" + std::to_string(i));
                EXPECT_EQ(rules[i].position, static_cast<std::int64_t>(i));
            }
            EXPECT_EQ(rules[0].rule.pattern(), ".git");
            EXPECT_EQ(rules[3].rule.pattern(), "desktop.ini");
        }

        EXPECT_EQ(queryText(raw, "SELECT kind FROM accounts"), "s3");
        // Numbers and flags become JSON strings: port 443 turns into "443" and use_ssl 1 into
        // "true".
        EXPECT_EQ(queryText(raw, "SELECT settings_json FROM accounts"),
                  R"({"endpoint":"https://s3.example.com","port":"443","useSsl":"true",)"
                  R"("region":"eu-west-1","bucket":"photos"})");
        // The values are copied into the JSON, not moved: the legacy columns still hold them.
        EXPECT_EQ(queryText(raw, "SELECT endpoint || ' ' || region FROM accounts"),
                  "https://s3.example.com eu-west-1");

        const std::vector<Pairing> pairings = db.listPairings();
        ASSERT_EQ(pairings.size(), 2u);
        // Archive was inserted second and has the higher id, yet it comes first, so the list
        // follows neither of these; order by name fits.
        EXPECT_EQ(pairings[0].name, "Archive");
        EXPECT_EQ(pairings[1].scheduleKind, ScheduleKind::interval);
        EXPECT_EQ(pairings[1].intervalMinutes, 15);
        EXPECT_TRUE(db.loadSettings().onboardingCompleted);
    }
}

// With no account and no pairing there is no sign of earlier use, so the migration writes no
// settings row and the loaded defaults still have onboarding open.
TEST_F(AppDatabaseMigrationTest, Version4WithoutDataKeepsTheIntroductionPending) {
    fileAtVersion(path(), 4);
    AppDatabase db{sqlite::Database(path())};
    EXPECT_EQ(db.userVersion(), AppDatabase::kSchemaVersion);
    sqlite::Database raw(path());
    EXPECT_EQ(queryInt(raw, "SELECT COUNT(*) FROM settings"), 0);
    EXPECT_FALSE(db.loadSettings().onboardingCompleted);
}

// Checks how step 6 turns the separate account columns into the settings JSON. A port of NULL
// leaves its key out altogether, and a use_ssl of 7 counts as true just as 1 does.
TEST_F(AppDatabaseMigrationTest, LegacyAccountColumnsBecomeS3Settings) {
    struct Case {
        const char* values;  // port, use_ssl, region
        const char* settingsJson;
    };
    const Case cases[] = {
        {"NULL, 0, 'us-west-2'",
         R"({"endpoint":"e","useSsl":"false","region":"us-west-2","bucket":"b"})"},
        {"443, 1, 'x'",
         R"({"endpoint":"e","port":"443","useSsl":"true","region":"x","bucket":"b"})"},
        {"9000, 7, ''",
         R"({"endpoint":"e","port":"9000","useSsl":"true","region":"","bucket":"b"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        testkit::TempDir dir;
        const std::string file = (dir / "wendlemark.db").string();
        {
            // Version 5 is the last one without kind and settings_json, so step 6 does the
            // conversion when the file is opened.
            sqlite::Database raw = fileAtVersion(file, 5);
            raw.exec(std::string("INSERT INTO accounts (id, label, endpoint, port, use_ssl, "
                                 "region, bucket) VALUES ('a', 'A', 'e', ") +
                     c.values + ", 'b')");
        }
        AppDatabase db{sqlite::Database(file)};
        sqlite::Database raw(file);
        EXPECT_EQ(queryText(raw, "SELECT settings_json FROM accounts"), c.settingsJson);
        const std::vector<Account> accounts = db.listAccounts();
        ASSERT_EQ(accounts.size(), 1u);
        EXPECT_EQ(accounts[0].kind, ProviderKind::s3);
        EXPECT_EQ(accounts[0].settings.at("endpoint"), "e");
    }
}

// The query plans of the activity reads, as SQLite explains them.
std::string planOf(sqlite::Database& db, const std::string& sql) {
    // Each row of EXPLAIN QUERY PLAN is one step of the plan, and its fourth column, index 3,
    // holds the readable text. The result has one line per step.
    auto st = db.prepare("EXPLAIN QUERY PLAN " + sql);
    std::string plan;
    while (st.step())
        plan += st.columnText(3) + "\n";
    return plan;
}

// The id as second key gives rows of equal start time a fixed order; without it the LIMIT could
// cut between them either way.
constexpr char kRecentSql[] =
    "SELECT pairing_id, report_json FROM activity ORDER BY started_at_ms DESC, id DESC LIMIT 60";
// The status sits inside the JSON, so the rows themselves must be read; an index on the start time
// can only narrow down which ones.
constexpr char kCountsSql[] =
    "SELECT pairing_id, json_extract(report_json, '$.status') AS status, COUNT(*) "
    "FROM activity WHERE started_at_ms >= 5000 GROUP BY pairing_id, status";

// A version-8 file full of activity, as the builds of that schema left it:
// step 9 adds the index and keeps every report, and the reads of the recent
// activity and of the counts stop reading the whole table.
TEST_F(AppDatabaseMigrationTest, Version8ActivityGainsTheStartTimeIndex) {
    {
        sqlite::Database raw = fileAtVersion(path(), 8);
        // Makes sure the starting point is the slow one: without the index SQLite has to sort the
        // rows in a temporary tree.
        EXPECT_NE(planOf(raw, kRecentSql).find("USE TEMP B-TREE FOR ORDER BY"), std::string::npos);
        auto insert = raw.prepare(
            "INSERT INTO activity (pairing_id, started_at_ms, report_json) VALUES (?, ?, ?)");
        // 37 and 200 share no factor, so i * 37 % 200 takes each value from 0 to 199 once, and the
        // integer halving makes pairs. For i = 1 it gives 37, then 18, then 1800; for i = 28 it
        // gives 36, then 18, and 1800 again. The times run from 0 to 9900.
        for (int i = 0; i < 200; ++i) {
            SyncReport report;
            // Out of start order, and pairs of equal start times.
            report.startedAtMs = (i * 37 % 200) / 2 * 100;
            // Doubles as a mark of the row: the table starts empty, so the report of i gets the id
            // i + 1, which the comparison below relies on.
            report.filesTransferred = i;
            report.status = i % 3 == 0 ? SyncStatus::failed : SyncStatus::ok;
            // A statement that has run must be reset before it takes new bindings.
            insert.reset();
            insert.bind(1, "p" + std::to_string(i % 4))
                .bind(2, report.startedAtMs)
                .bind(3, report.toJsonText())
                .run();
        }
    }
    AppDatabase db{sqlite::Database(path())};
    EXPECT_EQ(db.userVersion(), AppDatabase::kSchemaVersion);

    sqlite::Database raw(path());
    EXPECT_EQ(queryInt(raw, "SELECT COUNT(*) FROM activity"), 200);
    EXPECT_EQ(queryText(raw, "PRAGMA integrity_check"), "ok");
    // The whole plan is compared: a single walk along the index and no sorting step, so the read
    // can stop after 60 rows.
    EXPECT_EQ(planOf(raw, kRecentSql), "SCAN activity USING INDEX activity_started_at\n");
    // SEARCH means that SQLite jumps to the first start time in range instead of walking
    // everything. Only this part is looked for, as grouping may add steps of its own.
    EXPECT_NE(planOf(raw, kCountsSql).find("SEARCH activity USING INDEX activity_started_at"),
              std::string::npos);

    // Newest first, the later row first among equal start times.
    const std::vector<PairingReport> recent = db.listRecentReports();
    ASSERT_EQ(recent.size(), 60u);
    // NOT INDEXED makes SQLite work out the expected order from the table alone, so the index
    // under test cannot confirm itself.
    auto expected = raw.prepare(
        "SELECT pairing_id, started_at_ms, id FROM activity NOT INDEXED "
        "ORDER BY started_at_ms DESC, id DESC LIMIT 60");
    for (const PairingReport& row : recent) {
        ASSERT_TRUE(expected.step());
        EXPECT_EQ(row.pairingId, expected.columnText(0));
        EXPECT_EQ(row.report.startedAtMs, expected.columnInt64(1));
        // Start times come in pairs, so they cannot tell two rows apart; the count, one less than
        // the id, shows that the later row came first.
        EXPECT_EQ(row.report.filesTransferred, expected.columnInt64(2) - 1);
    }
    // Adds up the counts over all pairings and statuses. Start times from 5000 to 9900 are 50
    // values with two rows each, so both sides should come to 100.
    std::int64_t counted = 0;
    for (const auto& [pairing, byStatus] : db.reportCountsSince(5000)) {
        for (const auto& [status, count] : byStatus)
            counted += count;
    }
    EXPECT_EQ(counted, queryInt(raw, "SELECT COUNT(*) FROM activity WHERE started_at_ms >= 5000"));
}

TEST_F(AppDatabaseMigrationTest, PairingsOfAVersion5FileKeepTheirRules) {
    // Step 5 gives recommended rules only where a pairing has none; a file made
    // at version 5 with its own rules keeps exactly those.
    {
        sqlite::Database raw = fileAtVersion(path(), 5);
        raw.exec(
            "INSERT INTO pairings (id, name, local_path, account_id, remote_prefix, direction) "
            "VALUES ('p', 'P', '/l', 'a', '', 'pull');"
            "INSERT INTO filter_rules (id, pairing_id, position, action, target, pattern, "
            "enabled) VALUES ('r', 'p', 0, 'include', 'files', '*.md', 1);");
    }
    AppDatabase db{sqlite::Database(path())};
    const std::vector<FilterRuleRecord> rules = db.listFilterRules("p");
    // Had the recommended rules been added as well, there would be more than this one.
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].id, "r");
}

// A step that fails: steps 5 and 6 roll back whole, the others keep the
// statements that ran before the failing one; the version stays at the last
// step completed in every case.
TEST_F(AppDatabaseMigrationTest, FailingStepLeavesTheVersionAtTheLastCompletedStep) {
    // One way to make a step fail: the file is built at a version, changed so that a statement of
    // the next step collides, and then opened.
    struct Case {
        const char* name;
        // Both the version the file starts at and the one it must still have after the failure.
        int version;
        const char* sabotage;
        const char* table;
        const char* keptColumn;    // present after the failure ("" for none)
        const char* absentColumn;  // absent after the failure
    };
    const Case cases[] = {
        // Step 3: the first ALTER stays, the second fails on an existing column.
        {"step 3", 2, "ALTER TABLE pairings ADD COLUMN interval_minutes INTEGER", "pairings",
         "schedule_kind", ""},
        // Step 5: filter_rules is created without IF NOT EXISTS.
        {"step 5", 4,
         "CREATE TABLE filter_rules (id TEXT PRIMARY KEY, pairing_id TEXT NOT NULL);"
         "INSERT INTO pairings (id, name, local_path, account_id, remote_prefix, direction) "
         "VALUES ('p', 'P', '/l', 'a', '', 'pull')",
         "pairings", "", "paused"},
        // Step 6: the second ALTER fails and takes the first with it.
        {"step 6", 5, "ALTER TABLE accounts ADD COLUMN settings_json TEXT", "accounts", "", "kind"},
        // Step 7: the first ALTER stays.
        {"step 7", 6, "ALTER TABLE settings ADD COLUMN background_sync_unmetered_only INTEGER",
         "settings", "background_sync_enabled", "locale"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::TempDir dir;
        const std::string file = (dir / "wendlemark.db").string();
        {
            sqlite::Database raw = fileAtVersion(file, c.version);
            raw.exec(c.sabotage);
        }
        // The steps run during construction, so no AppDatabase comes into being and the file has
        // to be inspected through a plain connection.
        EXPECT_THROW(AppDatabase{sqlite::Database(file)}, SqliteError);
        sqlite::Database raw(file);
        // The static form reads the number without constructing an AppDatabase, which would try
        // the failing step again.
        EXPECT_EQ(AppDatabase::userVersion(raw), c.version);
        if (*c.keptColumn) {
            EXPECT_TRUE(hasColumn(raw, c.table, c.keptColumn));
        }
        if (*c.absentColumn) {
            EXPECT_FALSE(hasColumn(raw, c.table, c.absentColumn));
        }
        EXPECT_EQ(sqlite3_get_autocommit(raw.handle()), 1);
    }
}

// Looks at the data rather than the version after step 5 has failed: neither the settings row nor
// the onboarding column that a completed migration brings may remain.
TEST_F(AppDatabaseMigrationTest, RolledBackStep5LeavesNoDataBehind) {
    {
        sqlite::Database raw = fileAtVersion(path(), 4);
        // Pairings without a settings row are the case in which a completed migration inserts one,
        // so a leftover row would show here.
        fillVersion4(raw, false);
        // Takes the name that step 5 needs for its own table, so its CREATE TABLE fails.
        raw.exec("CREATE TABLE filter_rules (id TEXT PRIMARY KEY)");
    }
    EXPECT_THROW(AppDatabase{sqlite::Database(path())}, SqliteError);
    sqlite::Database raw(path());
    EXPECT_EQ(queryInt(raw, "SELECT COUNT(*) FROM settings"), 0);
    EXPECT_FALSE(hasColumn(raw, "settings", "onboarding_completed"));
    // The table made above still has its single column: the failed step neither replaced nor
    // extended it.
    EXPECT_EQ(columnsOf(raw, "filter_rules"), std::vector<std::string>{"id"});
}

}  // namespace
}  // namespace wendlemark
