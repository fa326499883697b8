// The schema history of the application database. Each step brings a file from
// the version before it to its own number. Steps 5 and 6 move data and run in a
// transaction; the others run their statements one by one, so a step that fails
// part-way keeps what it did before the failure and the version stays at the
// last step completed. A later build simply tries the failed step again.
#include <nlohmann/json.hpp>

#include "data/app_database.h"
#include "data/app_database_p.h"
#include "data/host_name.h"
#include "util/errors.h"

namespace wendlemark {

using namespace app_database_detail;

namespace {

void step1(sqlite::Database& db) {
    db.exec(
        "CREATE TABLE IF NOT EXISTS accounts (id TEXT PRIMARY KEY, label TEXT NOT NULL, "
        "type TEXT NOT NULL DEFAULT 's3', endpoint TEXT NOT NULL, port INTEGER, "
        "use_ssl INTEGER NOT NULL, region TEXT NOT NULL, bucket TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS pairings (id TEXT PRIMARY KEY, name TEXT NOT NULL, "
        "local_path TEXT NOT NULL, account_id TEXT NOT NULL, remote_prefix TEXT NOT NULL, "
        "direction TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS activity (id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "pairing_id TEXT NOT NULL, started_at_ms INTEGER NOT NULL, report_json TEXT NOT NULL);");
    db.exec("PRAGMA user_version = 1");
}

void step2(sqlite::Database& db) {
    db.exec(
        "CREATE TABLE IF NOT EXISTS conflicts (id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "pairing_id TEXT NOT NULL, rel_path TEXT NOT NULL, conflict_rel_path TEXT NOT NULL, "
        "device TEXT NOT NULL, created_at_ms INTEGER NOT NULL, resolved_at_ms INTEGER, "
        "resolution TEXT);");
    db.exec("PRAGMA user_version = 2");
}

void step3(sqlite::Database& db) {
    db.exec(
        "ALTER TABLE pairings ADD COLUMN schedule_kind TEXT NOT NULL DEFAULT 'manual';"
        "ALTER TABLE pairings ADD COLUMN interval_minutes INTEGER;"
        "CREATE TABLE IF NOT EXISTS settings (id INTEGER PRIMARY KEY CHECK (id = 1), "
        "device_name TEXT NOT NULL, launch_at_login INTEGER NOT NULL, "
        "notifications_enabled INTEGER NOT NULL, close_to_tray INTEGER NOT NULL);");
    db.exec("PRAGMA user_version = 3");
}

void step4(sqlite::Database& db) {
    db.exec("ALTER TABLE settings ADD COLUMN theme_mode TEXT NOT NULL DEFAULT 'system';");
    db.exec("PRAGMA user_version = 4");
}

// The tables a version-5 file needs, for files that lack some of them; the
// legacy account columns carry defaults in this form.
void ensureV5BaseTables(sqlite::Database& db) {
    db.exec(
        "CREATE TABLE IF NOT EXISTS accounts (id TEXT PRIMARY KEY, label TEXT NOT NULL, "
        "type TEXT NOT NULL DEFAULT 's3', endpoint TEXT NOT NULL DEFAULT '', port INTEGER, "
        "use_ssl INTEGER NOT NULL DEFAULT 1, region TEXT NOT NULL DEFAULT '', "
        "bucket TEXT NOT NULL DEFAULT '');"
        "CREATE TABLE IF NOT EXISTS activity (id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "pairing_id TEXT NOT NULL, started_at_ms INTEGER NOT NULL, report_json TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS conflicts (id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "pairing_id TEXT NOT NULL, rel_path TEXT NOT NULL, conflict_rel_path TEXT NOT NULL, "
        "device TEXT NOT NULL, created_at_ms INTEGER NOT NULL, resolved_at_ms INTEGER, "
        "resolution TEXT);"
        "CREATE TABLE IF NOT EXISTS settings (id INTEGER PRIMARY KEY CHECK (id = 1), "
        "device_name TEXT NOT NULL, launch_at_login INTEGER NOT NULL, "
        "notifications_enabled INTEGER NOT NULL, close_to_tray INTEGER NOT NULL, "
        "theme_mode TEXT NOT NULL DEFAULT 'system');");
    if (!tableExists(db, "pairings")) {
        db.exec(
            "CREATE TABLE pairings (id TEXT PRIMARY KEY, name TEXT NOT NULL, "
            "local_path TEXT NOT NULL, account_id TEXT NOT NULL, remote_prefix TEXT NOT NULL, "
            "direction TEXT NOT NULL, schedule_kind TEXT NOT NULL DEFAULT 'manual', "
            "interval_minutes INTEGER, paused INTEGER NOT NULL DEFAULT 0, "
            "concurrency INTEGER NOT NULL DEFAULT 4 CHECK (concurrency IN (1, 2, 4, 8)))");
    }
}

// Without IF NOT EXISTS: a file below version 5 that already has the table is
// not one this history made, and step 5 refuses it.
void createFilterRulesTable(sqlite::Database& db) {
    db.exec(
        "CREATE TABLE filter_rules (id TEXT PRIMARY KEY, pairing_id TEXT NOT NULL, "
        "position INTEGER NOT NULL, action TEXT NOT NULL, target TEXT NOT NULL, "
        "pattern TEXT NOT NULL, enabled INTEGER NOT NULL, min_size_bytes INTEGER, "
        "max_size_bytes INTEGER, modified_after_ms INTEGER, modified_before_ms INTEGER)");
}

void step5(sqlite::Database& db) {
    inTransaction(db, [&] {
        const bool pairingsExisted = tableExists(db, "pairings");
        ensureV5BaseTables(db);
        if (pairingsExisted) {
            db.exec(
                "ALTER TABLE pairings ADD COLUMN paused INTEGER NOT NULL DEFAULT 0;"
                "ALTER TABLE pairings ADD COLUMN concurrency INTEGER NOT NULL DEFAULT 4 "
                "CHECK (concurrency IN (1, 2, 4, 8));");
        }
        if (tableExists(db, "settings")) {
            db.exec(
                "ALTER TABLE settings ADD COLUMN onboarding_completed INTEGER NOT NULL "
                "DEFAULT 0");
        }
        createFilterRulesTable(db);

        // Users who already have data skip the introduction.
        auto hasData = db.prepare(
            "SELECT EXISTS(SELECT 1 FROM accounts) OR EXISTS(SELECT 1 FROM pairings) AS value");
        if (hasData.step() && hasData.columnInt64(0) != 0) {
            auto row = db.prepare("SELECT 1 FROM settings WHERE id = 1");
            if (row.step()) {
                db.prepare("UPDATE settings SET onboarding_completed = 1 WHERE id = 1").run();
            } else {
                db.prepare(
                      "INSERT INTO settings (id, device_name, launch_at_login, "
                      "notifications_enabled, close_to_tray, theme_mode, onboarding_completed) "
                      "VALUES (1, ?, 0, 1, 1, 'system', 1)")
                    .bind(1, hostName())
                    .run();
            }
        }

        for (const Pairing& pairing : listPairings(db)) {
            auto has = db.prepare("SELECT 1 FROM filter_rules WHERE pairing_id = ? LIMIT 1");
            has.bind(1, pairing.id);
            if (!has.step())
                insertRecommendedRules(db, pairing.id);
        }
        db.exec("PRAGMA user_version = 5");
    });
}

void step6(sqlite::Database& db) {
    inTransaction(db, [&] {
        db.exec(
            "ALTER TABLE accounts ADD COLUMN kind TEXT NOT NULL DEFAULT 's3';"
            "ALTER TABLE accounts ADD COLUMN settings_json TEXT NOT NULL DEFAULT '{}';");
        // Every account so far was an S3 account described by the legacy
        // columns; they become the S3 kind's settings (and keep their values).
        auto rows = db.prepare("SELECT id, endpoint, port, use_ssl, region, bucket FROM accounts");
        auto update = db.prepare("UPDATE accounts SET kind = ?, settings_json = ? WHERE id = ?");
        while (rows.step()) {
            nlohmann::ordered_json settings = nlohmann::ordered_json::object();
            settings["endpoint"] = rows.optionalText(1).value_or("");
            if (const auto port = rows.optionalInt64(2))
                settings["port"] = std::to_string(*port);
            settings["useSsl"] = rows.optionalInt64(3).value_or(1) != 0 ? "true" : "false";
            settings["region"] = rows.optionalText(4).value_or("us-east-1");
            settings["bucket"] = rows.optionalText(5).value_or("");
            update.reset();
            update.bind(1, "s3")
                .bind(2, settings.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
                .bind(3, rows.columnText(0))
                .run();
        }
        db.exec("PRAGMA user_version = 6");
    });
}

void step7(sqlite::Database& db) {
    db.exec(
        "ALTER TABLE settings ADD COLUMN background_sync_enabled INTEGER NOT NULL DEFAULT 1;"
        "ALTER TABLE settings ADD COLUMN background_sync_unmetered_only INTEGER NOT NULL "
        "DEFAULT 1;");
    db.exec("PRAGMA user_version = 7");
}

void step8(sqlite::Database& db) {
    db.exec("ALTER TABLE settings ADD COLUMN locale TEXT NOT NULL DEFAULT 'system';");
    db.exec("PRAGMA user_version = 8");
}

// The activity log is read newest first (the recent activity of all
// pairings) and by start time (the counts of the last days); without an
// index both read every row. The row id rides along in every index entry,
// so the index also gives the order (started_at_ms, id).
void step9(sqlite::Database& db) {
    db.exec("CREATE INDEX IF NOT EXISTS activity_started_at ON activity (started_at_ms)");
    db.exec("PRAGMA user_version = 9");
}

// A run writes its row here when it starts and removes it with its report
// when it ends, in one transaction: a row still here at the next start is a
// run cut short by a crash, a kill or a power loss, which then becomes a
// failed report of its own. The report itself keeps its format.
void step10(sqlite::Database& db) {
    db.exec(
        "CREATE TABLE IF NOT EXISTS runs_in_progress (id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "pairing_id TEXT NOT NULL, started_at_ms INTEGER NOT NULL)");
    db.exec("PRAGMA user_version = 10");
}

}  // namespace

int AppDatabase::userVersion(sqlite::Database& connection) {
    auto st = connection.prepare("PRAGMA user_version");
    if (!st.step())
        return 0;
    return static_cast<int>(st.columnInt64(0));
}

void AppDatabase::runMigrationStep(sqlite::Database& connection, int step) {
    switch (step) {
        case 1:
            step1(connection);
            return;
        case 2:
            step2(connection);
            return;
        case 3:
            step3(connection);
            return;
        case 4:
            step4(connection);
            return;
        case 5:
            step5(connection);
            return;
        case 6:
            step6(connection);
            return;
        case 7:
            step7(connection);
            return;
        case 8:
            step8(connection);
            return;
        case 9:
            step9(connection);
            return;
        case 10:
            step10(connection);
            return;
        default:
            throw RangeError("no migration step " + std::to_string(step));
    }
}

void AppDatabase::migrate() {
    // A file of a newer version (made by a later release) is left as it is.
    const std::int64_t version = userVersion(db_);
    for (int step = 1; step <= kSchemaVersion; ++step) {
        if (step > version)
            runMigrationStep(db_, step);
    }
}

}  // namespace wendlemark
