// Many reports stored at once, in one transaction of a second connection to
// the application database (one commit rather than one per report): for the
// tests and the screens' demo data.
#pragma once

#include <string>
#include <vector>

#include "model/sync_report.h"
#include "util/sqlite.h"

namespace wendlemark::testkit {

inline void insertReports(const std::string& databasePath, const std::vector<SyncReport>& reports) {
    sqlite::Database raw(databasePath);
    raw.exec("BEGIN");
    for (const SyncReport& report : reports) {
        raw.prepare(
               "INSERT INTO activity (pairing_id, started_at_ms, report_json) VALUES (?, ?, ?)")
            .bind(1, report.pairingId)
            .bind(2, report.startedAtMs)
            .bind(3, report.toJsonText())
            .run();
    }
    raw.exec("COMMIT");
}

}  // namespace wendlemark::testkit
