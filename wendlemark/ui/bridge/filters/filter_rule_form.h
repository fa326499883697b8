// The filter rule form's logic: the first values from an edited rule, the
// save step with its table of messages, and the date bounds of its picker.
#pragma once

#include <QtQml/qqml.h>

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <cstdint>
#include <exception>
#include <optional>
#include <string_view>
#include <variant>

#include "filter/filter_rule.h"

namespace wendlemark {

// Why a save was refused; each names the catalogue message the form shows.
enum class FilterRuleFormError {
    sizeFormatError,
    invalidGlobError,
    folderMetadataError,
    filterRangeError,
    filterPatternRequired,
};

std::string_view filterRuleFormErrorKey(FilterRuleFormError error);

// The message for a refusal of the rule's constructor or of the size
// parser: format errors (the size text, else the glob) and argument errors
// (by their message; any other is a pattern the rule refuses). None for any
// other error, which the form does not catch.
std::optional<FilterRuleFormError> filterRuleFormErrorOf(const std::exception& error);

// What the form holds when Save is pressed.
struct FilterRuleFormInput {
    FilterAction action = FilterAction::exclude;
    FilterTarget target = FilterTarget::files;
    QString pattern{};
    QString minSize{};
    QString maxSize{};
    std::optional<std::int64_t> afterMs{};
    std::optional<std::int64_t> beforeMs{};
    bool enabled = true;
};

// The rule, or why the form must stay open. The sizes are read first (the
// minimum before the maximum), so a bad size is reported even beside a bad
// pattern. A folder rule is built without bounds, whatever the hidden fields
// hold, since a condition the user cannot see must not filter.
// throw what the rule's constructor throws besides ArgumentError and
//   FormatError
std::variant<FilterRule, FilterRuleFormError> submitFilterRuleForm(
    const FilterRuleFormInput& input);

// Local midnight of a calendar day (the platform's time-zone rules), in ms
// since the epoch.
std::int64_t localMidnightMs(int year, int month, int day);
// The picker's first and last selectable days: 1990-01-01 and 2100-01-01,
// local midnight.
std::int64_t firstPickableMs();
std::int64_t lastPickableMs();
// The day the picker opens on: the stored bound, or now when there is none,
// clamped into the pickable range (a rule imported with a date outside it
// must not open the picker out of its bounds).
std::int64_t pickerStartMs(std::optional<std::int64_t> storedMs, std::int64_t nowMs);

// The form's functions for QML, as the singleton FilterRuleForm of
// Wendlemark.State. The saved rule is a map of filterRuleToMap.
class FilterRuleFormModel : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(FilterRuleForm)
    QML_SINGLETON
    Q_PROPERTY(double firstPickableMs READ firstPickable CONSTANT)
    Q_PROPERTY(double lastPickableMs READ lastPickable CONSTANT)

public:
    using QObject::QObject;

    // {action, target, pattern, minSize, maxSize, afterMs, beforeMs,
    // advanced, enabled} for a new rule (`edit` undefined) or an edited one
    // (`edit` a filterRule value).
    Q_INVOKABLE QVariantMap initialState(const QVariant& edit) const;
    // `state`: the fields of initialState. {ok, value (the rule map),
    // error (the catalogue key of the message, or the text of an unexpected
    // failure)}.
    Q_INVOKABLE QVariantMap submit(const QVariantMap& state) const;
    Q_INVOKABLE double localMidnight(int year, int month, int day) const;
    Q_INVOKABLE QString dateLabel(double ms) const;
    // `storedMs`: a number or undefined.
    Q_INVOKABLE double pickerStart(const QVariant& storedMs, double nowMs) const;

    double firstPickable() const { return static_cast<double>(firstPickableMs()); }
    double lastPickable() const { return static_cast<double>(lastPickableMs()); }
};

}  // namespace wendlemark
