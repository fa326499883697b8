// One pairing's filter rules, changed only through this notifier.
#pragma once

#include <QObject>
#include <string>
#include <vector>

#include "data/app_database.h"
#include "data/filter_rule_record.h"

namespace wendlemark {

// Main thread only. The state is the pairing's stored rules in list order
// (position, then id), each rebuilt through the rule's validating
// constructor; after every successful write it is read back from the
// database, so positions are always the stored ones. The database validates
// what it stores; a failed write leaves the state as it was.
class FilterRulesNotifier : public QObject {
    Q_OBJECT

public:
    // throw what AppDatabase::listFilterRules throws
    FilterRulesNotifier(AppDatabase& database, std::string pairingId, QObject* parent = nullptr);

    const std::string& pairingId() const noexcept { return pairingId_; }
    const std::vector<FilterRuleRecord>& state() const noexcept { return state_; }

    // The pairing's whole new rule list (ids non-empty and unique, this
    // pairing's id, positions equal to the list index), in one transaction.
    // throw ArgumentError (app_database_messages::kRulesInvalid), SqliteError
    void replace(const std::vector<FilterRuleRecord>& records);
    // New positions in the order of `orderedIds`, which must hold every rule
    // id of the pairing exactly once.
    // throw ArgumentError (app_database_messages::kRuleOrderInvalid), SqliteError
    void reorder(const std::vector<std::string>& orderedIds);

signals:
    void changed();

private:
    void reload();

    AppDatabase& database_;
    std::string pairingId_;
    std::vector<FilterRuleRecord> state_;
};

}  // namespace wendlemark
