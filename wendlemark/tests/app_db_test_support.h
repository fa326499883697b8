// Helpers of the application database tests: files of any schema version made
// by running the historical steps, a second raw connection for sabotage, and
// small record builders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/app_database.h"
#include "testkit/testkit.h"
#include "util/sqlite.h"

namespace wendlemark::test {

// A connection to a new file brought to `version` by steps 1..version.
inline sqlite::Database fileAtVersion(const std::string& path, int version) {
    sqlite::Database db(path);
    for (int step = 1; step <= version; ++step)
        AppDatabase::runMigrationStep(db, step);
    return db;
}

// One value of the first row of a query, as text (NULL as "NULL").
inline std::string queryText(sqlite::Database& db, const std::string& sql) {
    auto st = db.prepare(sql);
    if (!st.step())
        return "<no row>";
    return st.isNull(0) ? std::string("NULL") : st.columnText(0);
}

inline std::int64_t queryInt(sqlite::Database& db, const std::string& sql) {
    auto st = db.prepare(sql);
    return st.step() ? st.columnInt64(0) : -1;
}

inline std::vector<std::string> columnsOf(sqlite::Database& db, const std::string& table) {
    auto st = db.prepare("SELECT name FROM pragma_table_info(?) ORDER BY cid");
    st.bind(1, table);
    std::vector<std::string> names;
    while (st.step())
        names.push_back(st.columnText(0));
    return names;
}

inline bool hasColumn(sqlite::Database& db, const std::string& table, const std::string& column) {
    for (const std::string& name : columnsOf(db, table)) {
        if (name == column)
            return true;
    }
    return false;
}

inline Pairing makePairing(const std::string& id, const std::string& name = "Docs") {
    return Pairing{
        .id = id,
        .name = name,
        .localPath = "/home/user/" + id,
        .accountId = "acc",
        .remotePrefix = "backup/" + id,
        .direction = "twoWay",
        .scheduleKind = ScheduleKind::manual,
        .intervalMinutes = std::nullopt,
        .paused = false,
        .concurrency = 4,
    };
}

inline SyncReport makeReport(const std::string& pairingId, std::int64_t startedAtMs,
                             const std::string& note) {
    SyncReport report;
    report.pairingId = pairingId;
    report.startedAtMs = startedAtMs;
    report.status = SyncStatus::ok;
    report.notes = {note};
    return report;
}

// An open database over a new file, and the file's path for raw connections.
class TempAppDatabase {
public:
    TempAppDatabase() : path_((dir_ / "wendlemark.db").string()), db_(sqlite::Database(path_)) {}
    AppDatabase& db() { return db_; }
    const std::string& path() const { return path_; }
    // A second connection to the same file, for checks and sabotage.
    sqlite::Database raw() const { return sqlite::Database(path_); }

private:
    testkit::TempDir dir_;
    std::string path_;
    AppDatabase db_;
};

}  // namespace wendlemark::test
