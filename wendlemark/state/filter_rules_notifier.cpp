/*
 * Writes go to the database first and the held list is then replaced by what the database lists,
 * so a write that throws skips both the reload and the signal.
 */
#include "state/filter_rules_notifier.h"

#include <utility>

namespace wendlemark {

FilterRulesNotifier::FilterRulesNotifier(AppDatabase& database, std::string pairingId,
                                         QObject* parent)
    : QObject(parent),
      database_(database),
      pairingId_(std::move(pairingId)),
      state_(database_.listFilterRules(pairingId_)) {}

void FilterRulesNotifier::replace(const std::vector<FilterRuleRecord>& records) {
    database_.replaceFilterRules(pairingId_, records);  // throw ArgumentError, SqliteError
    reload();
}

void FilterRulesNotifier::reorder(const std::vector<std::string>& orderedIds) {
    database_.reorderFilterRules(pairingId_, orderedIds);  // throw ArgumentError, SqliteError
    reload();
}

void FilterRulesNotifier::reload() {
    // Assigned only once the read has returned: if it throws after a successful write, the old
    // list stays and changed() is not emitted.
    state_ = database_.listFilterRules(pairingId_);  // throw SqliteError, ArgumentError
    emit changed();
}

}  // namespace wendlemark
