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

using sqlite::inTransaction;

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

}  // namespace wendlemark::app_database_detail
