/*
 * Computes edits to the rules held by a FilterRulesModel and hands the outcome to QML, leaving the
 * model itself unchanged. The invokable methods read typed records straight from the model, let
 * the functions in filter_rule_edits work on copies, and convert only the result through
 * state_maps. Rules coming from QML are still maps and are parsed on the way in. Any exception on
 * this path ends in attempt(), which reports it as a result map with ok set to false.
 */
#include "ui/bridge/filters/filter_rule_edits.h"

#include <QUuid>
#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "data/filter_presets.h"
#include "ui/bridge/shared/state_maps.h"
#include "util/errors.h"

namespace wendlemark {

namespace {

// The index is unsigned, so this one comparison is the whole range check; with an empty list it
// refuses every index.
void checkIndex(std::size_t index, std::size_t size) {
    if (index >= size)
        throw ArgumentError("index out of range", "index", static_cast<std::int64_t>(index));
}

// throw ArgumentError when there is no list
const std::vector<FilterRuleRecord>& recordsOf(const FilterRulesModel* shown) {
    // QML's null arrives as a null pointer; throwing here turns it into an ordinary error result
    // instead of a crash.
    if (shown == nullptr)
        throw ArgumentError("No list of rules is shown");
    return shown->records();
}

QVariantMap succeeded(QVariant value) {
    return {{QStringLiteral("ok"), true},
            {QStringLiteral("value"), std::move(value)},
            {QStringLiteral("error"), QString()}};
}

// `fn` may return anything that converts to QVariant. The catch-all keeps exceptions out of the
// QML engine that made the call, and the value is then an invalid QVariant.
template <typename Fn>
QVariantMap attempt(Fn&& fn) {
    try {
        return succeeded(fn());
    } catch (...) {
        return {
            {QStringLiteral("ok"), false},
            {QStringLiteral("value"), QVariant()},
            {QStringLiteral("error"), QString::fromStdString(errorText(std::current_exception()))}};
    }
}

// Checks only the lower end, before the sign is lost in the cast; checkIndex compares with the
// list's size later.
std::size_t indexOf(int index) {
    if (index < 0)
        throw ArgumentError("index out of range", "index", static_cast<std::int64_t>(index));
    return static_cast<std::size_t>(index);
}

}  // namespace

// Wraps the rule in a throwaway record and takes the `rule` entry back out, so that the map form
// of a rule is defined in state_maps alone.
QVariantMap filterRuleToMap(const FilterRule& rule) {
    return state_maps::toMap(
               FilterRuleRecord{.id = {}, .pairingId = {}, .position = 0, .rule = rule})
        .value(QStringLiteral("rule"))
        .toMap();
}

FilterRule filterRuleFromMap(const QVariantMap& map) {
    // A record without id, pairing or position reads as its rule alone.
    return state_maps::filterRuleRecordFrom({{QStringLiteral("rule"), map}})
        .rule;  // throw ArgumentError, FormatError
}

namespace filter_rule_edits {

// Sets positions to 0, 1, 2 and so on in vector order, whatever they were before, and assigns
// every record to the pairing. Taking the vector by value lets callers move theirs in.
std::vector<FilterRuleRecord> renumbered(std::vector<FilterRuleRecord> records,
                                         const std::string& pairingId) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].pairingId = pairingId;
        records[i].position = static_cast<std::int64_t>(i);
    }
    return records;
}

std::vector<FilterRuleRecord> replaceAt(const std::vector<FilterRuleRecord>& shown,
                                        const std::string& pairingId, std::size_t index,
                                        const FilterRule& rule) {
    checkIndex(index, shown.size());  // throw ArgumentError
    // Works on a renumbered copy; the record at `index` keeps its id, so it remains the same
    // record with another rule.
    std::vector<FilterRuleRecord> records = renumbered(shown, pairingId);
    records[index].rule = rule;
    return records;
}

std::vector<FilterRuleRecord> removeAt(const std::vector<FilterRuleRecord>& shown,
                                       const std::string& pairingId, std::size_t index) {
    checkIndex(index, shown.size());  // throw ArgumentError
    std::vector<FilterRuleRecord> records = shown;
    records.erase(records.begin() + static_cast<std::ptrdiff_t>(index));
    // Must follow the erase: removing the first of three records leaves the others at positions 0
    // and 1 rather than 1 and 2.
    return renumbered(std::move(records), pairingId);
}

std::vector<FilterRuleRecord> append(const std::vector<FilterRuleRecord>& shown,
                                     const std::string& pairingId,
                                     const std::vector<FilterRule>& rules) {
    std::vector<FilterRuleRecord> records = shown;
    // Taken before the loop because `records` grows in it. After 2 shown records, the new ones get
    // positions 2, 3 and so on; the shown ones are not renumbered, so they should already run from
    // 0.
    const std::size_t n = shown.size();
    for (std::size_t i = 0; i < rules.size(); ++i) {
        records.push_back(FilterRuleRecord{
            .id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(),
            .pairingId = pairingId,
            .position = static_cast<std::int64_t>(n + i),
            .rule = rules[i],
        });
    }
    return records;
}

// Gives the ids in their new order. `to` counts in the finished list: with a, b, c, moving 0 to 2
// gives b, c, a, and equal indexes leave the order as it was.
std::vector<std::string> move(const std::vector<FilterRuleRecord>& shown, std::size_t from,
                              std::size_t to) {
    checkIndex(from, shown.size());  // throw ArgumentError
    checkIndex(to, shown.size());    // throw ArgumentError
    std::vector<std::string> ids;
    ids.reserve(shown.size());
    for (const FilterRuleRecord& record : shown)
        ids.push_back(record.id);
    std::string moved = std::move(ids[from]);
    // Erasing before inserting is what makes `to` the final index; the other way round, a move
    // downwards would land one place short.
    ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(from));
    ids.insert(ids.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
    return ids;
}

FilterRule withEnabled(const FilterRule& rule, bool enabled) {
    // Starts from a copy of all options so that size and time bounds survive the switch.
    FilterRuleOptions options = rule.options();
    options.enabled = enabled;
    return FilterRule(rule.action(), rule.pattern(), rule.target(), options);
}

}  // namespace filter_rule_edits

QVariantMap FilterRuleEdits::replaceAt(const FilterRulesModel* shown, const QString& pairingId,
                                       int index, const QVariantMap& rule) const {
    // Model, index and rule are all read inside the lambda, so a failure in any of them becomes an
    // error result.
    return attempt([&] {
        return state_maps::toList(filter_rule_edits::replaceAt(
            recordsOf(shown), pairingId.toStdString(), indexOf(index), filterRuleFromMap(rule)));
    });
}

QVariantMap FilterRuleEdits::setEnabledAt(const FilterRulesModel* shown, const QString& pairingId,
                                          int index, bool enabled) const {
    return attempt([&] {
        const std::vector<FilterRuleRecord>& records = recordsOf(shown);
        const std::size_t at = indexOf(index);
        // Has to precede records[at] below, which replaceAt's own check would come too late for.
        checkIndex(at, records.size());
        return state_maps::toList(filter_rule_edits::replaceAt(
            records, pairingId.toStdString(), at,
            filter_rule_edits::withEnabled(records[at].rule, enabled)));
    });
}

QVariantMap FilterRuleEdits::removeAt(const FilterRulesModel* shown, const QString& pairingId,
                                      int index) const {
    return attempt([&] {
        return state_maps::toList(
            filter_rule_edits::removeAt(recordsOf(shown), pairingId.toStdString(), indexOf(index)));
    });
}

QVariantMap FilterRuleEdits::append(const FilterRulesModel* shown, const QString& pairingId,
                                    const QVariantList& rules) const {
    return attempt([&] {
        std::vector<FilterRule> added;
        added.reserve(static_cast<std::size_t>(rules.size()));
        // Parses every rule first; a single bad one throws and the edit yields no list at all.
        for (const QVariant& rule : rules)
            added.push_back(filterRuleFromMap(rule.toMap()));
        return state_maps::toList(
            filter_rule_edits::append(recordsOf(shown), pairingId.toStdString(), added));
    });
}

QVariantMap FilterRuleEdits::move(const FilterRulesModel* shown, int from, int to) const {
    return attempt([&] {
        QStringList ids;
        for (const std::string& id :
             filter_rule_edits::move(recordsOf(shown), indexOf(from), indexOf(to)))
            ids.push_back(QString::fromStdString(id));
        // The value is the list of ids in the new order, whereas the other edits return records.
        return QVariant(ids);
    });
}

// Not wrapped by attempt(), so callers get the presets themselves; the `rules` of one can be
// passed on to append() as they are.
QVariantList FilterRuleEdits::presets() const {
    QVariantList list;
    for (const FilterPreset& preset : filterPresets()) {
        QVariantList rules;
        for (const FilterRule& rule : preset.rules)
            rules.push_back(filterRuleToMap(rule));
        list.push_back(QVariantMap{{QStringLiteral("name"), QString::fromStdString(preset.name)},
                                   {QStringLiteral("rules"), rules}});
    }
    return list;
}

}  // namespace wendlemark
