// Internal to AppDatabase: row conversions and statements that both the
// operations and the schema migration use. Not for other callers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/filter_rule_record.h"
#include "data/pairing.h"
#include "util/sqlite.h"

namespace wendlemark::app_database_detail {

// "BEGIN", the body, "COMMIT"; on any failure "ROLLBACK" and the error passed
// on. Never nested.
template <typename Body>
void inTransaction(sqlite::Database& db, Body&& body);

// Runs "ROLLBACK" after a failure inside a transaction. Passes the rollback's
// own error on only when the transaction is still open; when SQLite has already
// rolled back by itself (a full disk, an I/O error), the caller's error is the
// one that tells what happened and goes on instead.
void rollbackAfterFailure(sqlite::Database& db);

bool tableExists(sqlite::Database& db, std::string_view name);

std::vector<Pairing> listPairings(sqlite::Database& db);

// Stores a record at `position`, or at its own position when none is given.
void insertFilterRule(sqlite::Database& db, const FilterRuleRecord& record,
                      std::optional<std::int64_t> position = std::nullopt);

// The recommended rules under "<pairingId>:recommended:<index>", at positions
// 0.. in list order. Opens no transaction: its callers run in one.
void insertRecommendedRules(sqlite::Database& db, const std::string& pairingId);

// An enumeration column read back by name; an unknown name fails the read.
[[noreturn]] void unknownEnumName(const std::string& name);

template <typename Body>
void inTransaction(sqlite::Database& db, Body&& body) {
    db.exec("BEGIN");
    try {
        body();
        db.exec("COMMIT");
    } catch (...) {
        rollbackAfterFailure(db);
        throw;
    }
}

}  // namespace wendlemark::app_database_detail
