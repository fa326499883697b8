// What the filter manager sends to a pairing's FilterRulesNotifier: whole new
// lists and orders formed from the list shown.
#pragma once

#include <QtQml/qqml.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <cstddef>
#include <string>
#include <vector>

#include "data/filter_rule_record.h"
#include "filter/filter_rule.h"
#include "ui/bridge/filters/filter_rules_model.h"

namespace wendlemark {

// The `rule` map of a record as state_maps writes and reads it (records
// themselves cross through state_maps).
QVariantMap filterRuleToMap(const FilterRule& rule);
// throw ArgumentError, FormatError (the rule's validation)
FilterRule filterRuleFromMap(const QVariantMap& map);

// The operations below read `shown` (the list as drawn) and never change it.
// Every record they return carries `pairingId` and its index as position.
namespace filter_rule_edits {

std::vector<FilterRuleRecord> renumbered(std::vector<FilterRuleRecord> records,
                                         const std::string& pairingId);
// throw ArgumentError when index is out of range
std::vector<FilterRuleRecord> replaceAt(const std::vector<FilterRuleRecord>& shown,
                                        const std::string& pairingId, std::size_t index,
                                        const FilterRule& rule);
// throw ArgumentError when index is out of range
std::vector<FilterRuleRecord> removeAt(const std::vector<FilterRuleRecord>& shown,
                                       const std::string& pairingId, std::size_t index);
// The records shown unchanged, then one record per rule with a new random
// (version 4) UUID.
std::vector<FilterRuleRecord> append(const std::vector<FilterRuleRecord>& shown,
                                     const std::string& pairingId,
                                     const std::vector<FilterRule>& rules);
// The ids in order with the one at `from` put back at `to`.
// throw ArgumentError when either index is out of range
std::vector<std::string> move(const std::vector<FilterRuleRecord>& shown, std::size_t from,
                              std::size_t to);
// `rule` with another `enabled`, through the validating constructor.
// throw ArgumentError, FormatError
FilterRule withEnabled(const FilterRule& rule, bool enabled);

}  // namespace filter_rule_edits

// The operations for QML, as the singleton FilterRuleEdits of
// Wendlemark.State. `shown` is the list model the screen draws (null reads
// as refused). Each answers {ok, value, error}: value is the list of
// record maps (or ids) to send; error the text of what was refused.
class FilterRuleEdits : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QVariantMap replaceAt(const wendlemark::FilterRulesModel* shown,
                                      const QString& pairingId, int index,
                                      const QVariantMap& rule) const;
    Q_INVOKABLE QVariantMap setEnabledAt(const wendlemark::FilterRulesModel* shown,
                                         const QString& pairingId, int index, bool enabled) const;
    Q_INVOKABLE QVariantMap removeAt(const wendlemark::FilterRulesModel* shown,
                                     const QString& pairingId, int index) const;
    // rules: a list of rule maps
    Q_INVOKABLE QVariantMap append(const wendlemark::FilterRulesModel* shown,
                                   const QString& pairingId, const QVariantList& rules) const;
    Q_INVOKABLE QVariantMap move(const wendlemark::FilterRulesModel* shown, int from, int to) const;
    // [{name, rules: [rule map]}] in the order the presets sheet lists them.
    Q_INVOKABLE QVariantList presets() const;
};

}  // namespace wendlemark
