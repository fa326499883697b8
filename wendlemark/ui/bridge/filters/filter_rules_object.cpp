/*
 * Keeps one pairing's list model in step with that pairing's notifier and passes writes on to it.
 * replace and reorder go to the notifier, whose changed signal refills the model first and emits
 * rulesChanged after it. The QPointer turns null when the notifier is destroyed; a later registry
 * revision or write then attaches to the new one.
 */
#include "ui/bridge/filters/filter_rules_object.h"

#include <QLoggingCategory>
#include <QMetaMethod>
#include <QPromise>
#include <QQuickItem>
#include <algorithm>
#include <memory>
#include <utility>

#include "services/async_steps.h"
#include "state/app_state.h"
#include "state/filter_rules_notifier.h"
#include "state/pairing_detail_cell.h"
#include "ui/bridge/shared/actions_log.h"
#include "ui/bridge/shared/js_callback.h"
#include "ui/bridge/shared/state_maps.h"
#include "ui/bridge/shared/stored_pairing_objects.h"
#include "util/errors.h"

namespace wendlemark {

namespace maps = state_maps;

FilterRulesObject::FilterRulesObject(AppState& state, const QString& pairingId)
    : state_(state), pairingId_(pairingId), rules_(this) {
    follow();  // throw what reading the rules throws
    connect(&state_.filterRules(), &FilterRulesRegistry::revisionChanged, this, [this] {
        // A live notifier reports its own changes, so only a lost one is replaced here, and only
        // while the pairing is still stored.
        if (notifier_.isNull() && state_.pairings().find(pairingId_.toStdString()) != nullptr) {
            try {
                follow();
            } catch (...) {
                qCWarning(lcActions).noquote()
                    << "The filter rules cannot be read:"
                    << QString::fromStdString(errorText(std::current_exception()));
                return;
            }
            emit rulesChanged();
        }
    });
}

void FilterRulesObject::follow() {
    FilterRulesNotifier& rules = state_.filterRules().rules(pairingId_.toStdString());
    // Stops a second connection to the same notifier, which would refill the model and emit
    // rulesChanged twice for each change.
    if (notifier_ == &rules)
        return;
    notifier_ = &rules;
    rules_.setRecords(rules.state());
    connect(&rules, &FilterRulesNotifier::changed, this, [this] {
        rules_.setRecords(notifier_->state());
        emit rulesChanged();
    });
}

int FilterRulesObject::enabledCount() const {
    if (notifier_.isNull())
        return 0;
    const std::vector<FilterRuleRecord>& records = notifier_->state();
    return static_cast<int>(
        std::count_if(records.begin(), records.end(),
                      [](const FilterRuleRecord& r) { return r.rule.enabled(); }));
}

FilterRulesNotifier& FilterRulesObject::notifier() {
    follow();
    return *notifier_;
}

QVariantMap FilterRulesObject::replace(const QVariantList& records) {
    return resultOf([&] {
        std::vector<FilterRuleRecord> list;
        for (const QVariant& record : records) {
            FilterRuleRecord next = maps::filterRuleRecordFrom(record.toMap());
            next.pairingId = pairingId_.toStdString();
            // The size before the push is the index, so three records get positions 0, 1 and 2
            // whatever they carried. The notifier is written after the loop, so a record that
            // throws while converting leaves the stored list as it was.
            next.position = static_cast<std::int64_t>(list.size());
            list.push_back(std::move(next));
        }
        notifier().replace(list);
    });
}

QVariantMap FilterRulesObject::reorder(const QStringList& ids) {
    return resultOf([&] {
        std::vector<std::string> ordered;
        for (const QString& id : ids)
            ordered.push_back(id.toStdString());
        notifier().reorder(ordered);
    });
}

}  // namespace wendlemark
