/*
 * Edits a pairing's list of filter rules for QML without storing anything: each edit takes the
 * list as shown and returns a new one, or for a move the new order of ids. An invokable method
 * turns the QVariant maps into typed records, calls the function of the same purpose in
 * filter_rule_edits, and turns the result back into maps. Those inner functions and the converters
 * report bad input by throwing; attempt() catches that at the QML boundary and returns a map with
 * ok, value and error.
 */
#include "ui/bridge/filter_rule_edits.h"

#include <QUuid>
#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <utility>

#include "data/filter_presets.h"
#include "util/errors.h"

namespace wendlemark {

namespace {

// An absent bound becomes an invalid QVariant, which QML sees as undefined. A present one goes out
// as double because JavaScript has no 64-bit integer; whole numbers are exact up to 2^53.
QVariant boundToVariant(const std::optional<std::int64_t>& bound) {
    return bound ? QVariant(static_cast<double>(*bound)) : QVariant();
}

// Undefined and null both mean that no bound is set, so neither is an error. `name` serves only to
// tell in the error which field was wrong.
std::optional<std::int64_t> boundFromVariant(const QVariant& value, const char* name) {
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    bool ok = false;
    const double number = value.toDouble(&ok);
    // 2^63 and above do not fit; a fraction is no byte count or instant.
    if (!ok || !std::isfinite(number) || number != std::floor(number) ||
        std::fabs(number) >= 9223372036854775808.0)
        throw ArgumentError("must be a whole number", name, value.toString().toStdString());
    // The checks above keep the number strictly between -2^63 and 2^63, without which this cast
    // would be undefined.
    return static_cast<std::int64_t>(number);
}

// A missing key reads as empty text rather than throwing; callers that need a value must check it
// themselves.
std::string textOf(const QVariantMap& map, const QString& key) {
    return map.value(key).toString().toStdString();
}

// Valid indexes run from 0 to size - 1: a list of 3 accepts 0, 1 and 2, and an empty list accepts
// none.
void checkIndex(std::size_t index, std::size_t size) {
    if (index >= size)
        throw ArgumentError("index out of range", "index", static_cast<std::int64_t>(index));
}

// One unreadable item throws and so refuses the whole list; a partly read list is never returned.
std::vector<FilterRuleRecord> recordsFromList(const QVariantList& list) {
    std::vector<FilterRuleRecord> records;
    records.reserve(static_cast<std::size_t>(list.size()));
    for (const QVariant& item : list)
        records.push_back(
            filterRuleRecordFromMap(item.toMap()));  // throw ArgumentError, FormatError
    return records;
}

QVariantList recordsToList(const std::vector<FilterRuleRecord>& records) {
    QVariantList list;
    list.reserve(static_cast<qsizetype>(records.size()));
    for (const FilterRuleRecord& record : records)
        list.push_back(filterRuleRecordToMap(record));
    return list;
}

// Carries the same three keys as the failure map in attempt(), so QML can read any of them without
// testing for presence first.
QVariantMap succeeded(QVariant value) {
    return {{QStringLiteral("ok"), true},
            {QStringLiteral("value"), std::move(value)},
            {QStringLiteral("error"), QString()}};
}

// Runs `fn`, whose result must convert to QVariant, and wraps it. Everything thrown is caught here
// because an exception must not travel on through Qt's meta-call into the QML engine.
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

// Refuses negatives before the cast, which would turn -1 into a huge unsigned value. The upper end
// depends on the list and is left to checkIndex.
std::size_t indexOf(int index) {
    if (index < 0)
        throw ArgumentError("index out of range", "index", static_cast<std::int64_t>(index));
    return static_cast<std::size_t>(index);
}

}  // namespace

// The keys here are the ones filterRuleFromMap reads, so a renamed or added key has to change in
// both.
QVariantMap filterRuleToMap(const FilterRule& rule) {
    return {
        {QStringLiteral("action"), QString::fromUtf8(toName(rule.action()))},
        {QStringLiteral("pattern"), QString::fromStdString(rule.pattern())},
        {QStringLiteral("target"), QString::fromUtf8(toName(rule.target()))},
        {QStringLiteral("enabled"), rule.enabled()},
        {QStringLiteral("minSizeBytes"), boundToVariant(rule.minSizeBytes())},
        {QStringLiteral("maxSizeBytes"), boundToVariant(rule.maxSizeBytes())},
        {QStringLiteral("modifiedAfterMs"), boundToVariant(rule.modifiedAfterMs())},
        {QStringLiteral("modifiedBeforeMs"), boundToVariant(rule.modifiedBeforeMs())},
    };
}

// Reads both names before building the rule, so that an unknown one is reported with the text that
// was given.
FilterRule filterRuleFromMap(const QVariantMap& map) {
    const std::string actionName = textOf(map, QStringLiteral("action"));
    const std::string targetName = textOf(map, QStringLiteral("target"));
    const std::optional<FilterAction> action = filterActionFromName(actionName);
    if (!action)
        throw ArgumentError("unknown filter action", "action", actionName);
    const std::optional<FilterTarget> target = filterTargetFromName(targetName);
    if (!target)
        throw ArgumentError("unknown filter target", "target", targetName);
    // A map without this key makes an enabled rule; only a value that is present can switch it
    // off.
    const QVariant enabled = map.value(QStringLiteral("enabled"));
    return FilterRule(
        *action, textOf(map, QStringLiteral("pattern")), *target,
        FilterRuleOptions{
            .enabled = enabled.isValid() ? enabled.toBool() : true,
            .minSizeBytes =
                boundFromVariant(map.value(QStringLiteral("minSizeBytes")), "minSizeBytes"),
            .maxSizeBytes =
                boundFromVariant(map.value(QStringLiteral("maxSizeBytes")), "maxSizeBytes"),
            .modifiedAfterMs =
                boundFromVariant(map.value(QStringLiteral("modifiedAfterMs")), "modifiedAfterMs"),
            .modifiedBeforeMs =
                boundFromVariant(map.value(QStringLiteral("modifiedBeforeMs")), "modifiedBeforeMs"),
        });  // throw ArgumentError, FormatError
}

// The position goes out as double for the same reason as the bounds; the rule is nested as a map
// of its own.
QVariantMap filterRuleRecordToMap(const FilterRuleRecord& record) {
    return {
        {QStringLiteral("id"), QString::fromStdString(record.id)},
        {QStringLiteral("pairingId"), QString::fromStdString(record.pairingId)},
        {QStringLiteral("position"), static_cast<double>(record.position)},
        {QStringLiteral("rule"), filterRuleToMap(record.rule)},
    };
}

// Id and pairing may be missing and then read as empty text, and a missing position as 0. A
// position that is present must be a whole number, as for the bounds.
FilterRuleRecord filterRuleRecordFromMap(const QVariantMap& map) {
    const std::optional<std::int64_t> position =
        boundFromVariant(map.value(QStringLiteral("position")), "position");
    return FilterRuleRecord{
        .id = textOf(map, QStringLiteral("id")),
        .pairingId = textOf(map, QStringLiteral("pairingId")),
        .position = position.value_or(0),
        .rule = filterRuleFromMap(map.value(QStringLiteral("rule")).toMap()),
    };
}

namespace filter_rule_edits {

// The order of the vector decides: records at positions 4, 7 and 9 come out at 0, 1 and 2, all
// under the given pairing. Ids and rules stay untouched.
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
    // Checked first because operator[] below does no range check.
    checkIndex(index, shown.size());  // throw ArgumentError
    std::vector<FilterRuleRecord> records = renumbered(shown, pairingId);
    // Only the rule is exchanged, so the record keeps its id and its place.
    records[index].rule = rule;
    return records;
}

std::vector<FilterRuleRecord> removeAt(const std::vector<FilterRuleRecord>& shown,
                                       const std::string& pairingId, std::size_t index) {
    checkIndex(index, shown.size());  // throw ArgumentError
    std::vector<FilterRuleRecord> records = shown;
    records.erase(records.begin() + static_cast<std::ptrdiff_t>(index));
    // Numbering after the removal closes the gap: without index 1 of three records, the former
    // third moves from position 2 to 1.
    return renumbered(std::move(records), pairingId);
}

// The shown records are copied as they are, without renumbering, so the new positions continue the
// list only if it is already numbered from 0 without gaps.
std::vector<FilterRuleRecord> append(const std::vector<FilterRuleRecord>& shown,
                                     const std::string& pairingId,
                                     const std::vector<FilterRule>& rules) {
    std::vector<FilterRuleRecord> records = shown;
    const std::size_t n = shown.size();
    for (std::size_t i = 0; i < rules.size(); ++i) {
        // Each new record gets a fresh id. With 3 records shown, two added rules take positions 3
        // and 4.
        records.push_back(FilterRuleRecord{
            .id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(),
            .pairingId = pairingId,
            .position = static_cast<std::int64_t>(n + i),
            .rule = rules[i],
        });
    }
    return records;
}

// Returns ids alone, since a move changes nothing but the order. `to` is the index the record has
// afterwards: for a, b, c, d, moving 0 to 2 gives b, c, a, d, and moving 3 to 1 gives a, d, b, c.
std::vector<std::string> move(const std::vector<FilterRuleRecord>& shown, std::size_t from,
                              std::size_t to) {
    checkIndex(from, shown.size());  // throw ArgumentError
    checkIndex(to, shown.size());    // throw ArgumentError
    std::vector<std::string> ids;
    ids.reserve(shown.size());
    for (const FilterRuleRecord& record : shown)
        ids.push_back(record.id);
    std::string moved = std::move(ids[from]);
    ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(from));
    // One id fewer is left after the erase, so the largest allowed `to` is now the end, still a
    // valid place to insert.
    ids.insert(ids.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
    return ids;
}

// Builds a new rule from the old one's parts, with the bounds carried over in the copied options.
FilterRule withEnabled(const FilterRule& rule, bool enabled) {
    FilterRuleOptions options = rule.options();
    options.enabled = enabled;
    return FilterRule(rule.action(), rule.pattern(), rule.target(), options);
}

}  // namespace filter_rule_edits

QVariantMap FilterRuleEdits::replaceAt(const QVariantList& shown, const QString& pairingId,
                                       int index, const QVariantMap& rule) const {
    // The conversions run inside the lambda, so a bad list, index or rule ends up in the error
    // text too. If several are bad, which one is reported is not fixed.
    return attempt([&] {
        return recordsToList(filter_rule_edits::replaceAt(recordsFromList(shown),
                                                          pairingId.toStdString(), indexOf(index),
                                                          filterRuleFromMap(rule)));
    });
}

QVariantMap FilterRuleEdits::setEnabledAt(const QVariantList& shown, const QString& pairingId,
                                          int index, bool enabled) const {
    return attempt([&] {
        const std::vector<FilterRuleRecord> records = recordsFromList(shown);
        const std::size_t at = indexOf(index);
        // Needed here although replaceAt checks again, because records[at] is read before that
        // call is made.
        checkIndex(at, records.size());
        return recordsToList(filter_rule_edits::replaceAt(
            records, pairingId.toStdString(), at,
            filter_rule_edits::withEnabled(records[at].rule, enabled)));
    });
}

QVariantMap FilterRuleEdits::removeAt(const QVariantList& shown, const QString& pairingId,
                                      int index) const {
    return attempt([&] {
        return recordsToList(filter_rule_edits::removeAt(recordsFromList(shown),
                                                         pairingId.toStdString(), indexOf(index)));
    });
}

QVariantMap FilterRuleEdits::append(const QVariantList& shown, const QString& pairingId,
                                    const QVariantList& rules) const {
    // All rules are converted before the list is touched, so one invalid rule means that none is
    // added.
    return attempt([&] {
        std::vector<FilterRule> added;
        added.reserve(static_cast<std::size_t>(rules.size()));
        for (const QVariant& rule : rules)
            added.push_back(filterRuleFromMap(rule.toMap()));
        return recordsToList(
            filter_rule_edits::append(recordsFromList(shown), pairingId.toStdString(), added));
    });
}

QVariantMap FilterRuleEdits::move(const QVariantList& shown, int from, int to) const {
    return attempt([&] {
        QStringList ids;
        for (const std::string& id :
             filter_rule_edits::move(recordsFromList(shown), indexOf(from), indexOf(to)))
            ids.push_back(QString::fromStdString(id));
        // On success the value is a list of id strings, not of record maps as in the other edits.
        return QVariant(ids);
    });
}

// Returns the list directly, without the ok/value/error wrapping. Each preset's `rules` have the
// map form that append() accepts.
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
