/*
 * Carries a filter rule between the QML form and the engine's FilterRule type. initialState turns
 * a rule, or none, into a map of field values; submit takes the edited map, parses its names and
 * times, and hands them to submitFilterRuleForm, which builds the rule. What the size parser or
 * the rule's constructor throws becomes an enum value through filterRuleFormErrorOf and then a key
 * through filterRuleFormErrorKey. Times are whole int64 milliseconds in here and doubles on the
 * QML side. The functions keep nothing between calls, so the map is the form's only state.
 */
#include "ui/bridge/filters/filter_rule_form.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <exception>
#include <string>

#include "ui/bridge/filters/filter_rule_edits.h"
#include "ui/bridge/filters/filter_rule_value.h"
#include "ui/format/sizes.h"
#include "ui/format/times.h"
#include "util/errors.h"

namespace wendlemark {

namespace {

// A missing key, undefined and null all mean that there is no bound, while 0 is a real instant.
// Fractions round down, also before the epoch: 1999.7 gives 1999 and -0.5 gives -1, where a plain
// cast would give 0.
std::optional<std::int64_t> instantOf(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return static_cast<std::int64_t>(std::floor(value.toDouble()));
}

// The way back from instantOf: no bound becomes an invalid QVariant, which QML reads as undefined,
// and a bound becomes a double, the type of a JavaScript number.
QVariant variantOf(const std::optional<std::int64_t>& value) {
    return value ? QVariant(static_cast<double>(*value)) : QVariant();
}

}  // namespace

std::string_view filterRuleFormErrorKey(FilterRuleFormError error) {
    switch (error) {
        case FilterRuleFormError::sizeFormatError:
            return "sizeFormatError";
        case FilterRuleFormError::invalidGlobError:
            return "invalidGlobError";
        case FilterRuleFormError::folderMetadataError:
            return "folderMetadataError";
        case FilterRuleFormError::filterRangeError:
            return "filterRangeError";
        case FilterRuleFormError::filterPatternRequired:
            return "filterPatternRequired";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new enumerator lacks a case.
    return "filterPatternRequired";
}

// Refusals of one exception type are told apart by their message text alone. The throwing code and
// this table therefore have to share the same message constants: with a differing text, a bad size
// would be shown as a bad glob, and a bad range as a missing pattern.
std::optional<FilterRuleFormError> filterRuleFormErrorOf(const std::exception& error) {
    if (const auto* format = dynamic_cast<const FormatError*>(&error)) {
        return format->message() == byte_size_messages::kNotAByteSize
                   ? FilterRuleFormError::sizeFormatError
                   : FilterRuleFormError::invalidGlobError;
    }
    if (const auto* argument = dynamic_cast<const ArgumentError*>(&error)) {
        if (argument->message() == filter_rule_messages::kFolderRuleWithPredicates)
            return FilterRuleFormError::folderMetadataError;
        if (argument->message() == filter_rule_messages::kInvalidRanges)
            return FilterRuleFormError::filterRangeError;
        return FilterRuleFormError::filterPatternRequired;
    }
    return std::nullopt;
}

std::variant<FilterRule, FilterRuleFormError> submitFilterRuleForm(
    const FilterRuleFormInput& input) {
    try {
        FilterRuleOptions options{.enabled = input.enabled};
        // For a folder rule the size texts are not even parsed, so malformed text left in a hidden
        // field cannot block the save. A rule for both files and folders does keep its bounds.
        if (input.target != FilterTarget::folders) {
            options.minSizeBytes = parseByteSize(input.minSize);  // throw FormatError
            options.maxSizeBytes = parseByteSize(input.maxSize);  // throw FormatError
            options.modifiedAfterMs = input.afterMs;
            options.modifiedBeforeMs = input.beforeMs;
        }
        // Trimming comes before validation, so "  *.tmp " is stored as "*.tmp" and a pattern of
        // blanks reaches the constructor as an empty string.
        return FilterRule(input.action, input.pattern.trimmed().toStdString(), input.target,
                          options);  // throw ArgumentError, FormatError
    } catch (const FormatError& e) {
        // The dereference here and in the next handler relies on filterRuleFormErrorOf giving a
        // value for every FormatError and ArgumentError. A branch there that returned nothing for
        // one of them would break this.
        return *filterRuleFormErrorOf(e);
    } catch (const ArgumentError& e) {
        return *filterRuleFormErrorOf(e);
    }
}

// std::tm counts years from 1900 and months from 0, so 2100-01-01 is passed as year 200, month 0,
// day 1. mktime reads the fields as local time and answers in seconds, hence the factor of 1000.
std::int64_t localMidnightMs(int year, int month, int day) {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_isdst = -1;  // the zone's rules decide, as on the day itself
    return static_cast<std::int64_t>(std::mktime(&fields)) * 1000;
}

std::int64_t firstPickableMs() {
    return localMidnightMs(1990, 1, 1);
}

std::int64_t lastPickableMs() {
    return localMidnightMs(2100, 1, 1);
}

// A stored bound of 0 counts as present: it is not replaced by now but clamped up to the first
// pickable day.
std::int64_t pickerStartMs(std::optional<std::int64_t> storedMs, std::int64_t nowMs) {
    return std::clamp(storedMs.value_or(nowMs), firstPickableMs(), lastPickableMs());
}

QVariantMap FilterRuleFormModel::initialState(const QVariant& edit) const {
    const FilterRuleValue edited = edit.metaType() == QMetaType::fromType<FilterRuleValue>()
                                       ? edit.value<FilterRuleValue>()
                                       : FilterRuleValue();
    // The pointer leads into the local copy `edited`, which has to outlive the reads below. An
    // `edit` of another type and a value that holds no rule both end in the defaults for a new
    // rule.
    const FilterRule* rule = edited.rule();
    if (rule == nullptr) {
        return {
            {QStringLiteral("action"), QStringLiteral("exclude")},
            {QStringLiteral("target"), QStringLiteral("files")},
            {QStringLiteral("pattern"), QString()},
            {QStringLiteral("minSize"), QString()},
            {QStringLiteral("maxSize"), QString()},
            {QStringLiteral("afterMs"), QVariant()},
            {QStringLiteral("beforeMs"), QVariant()},
            {QStringLiteral("advanced"), false},
            {QStringLiteral("enabled"), true},
        };
    }
    return {
        {QStringLiteral("action"), QString::fromUtf8(toName(rule->action()))},
        {QStringLiteral("target"), QString::fromUtf8(toName(rule->target()))},
        {QStringLiteral("pattern"), QString::fromStdString(rule->pattern())},
        {QStringLiteral("minSize"), formatByteSize(rule->minSizeBytes())},
        {QStringLiteral("maxSize"), formatByteSize(rule->maxSizeBytes())},
        {QStringLiteral("afterMs"), variantOf(rule->modifiedAfterMs())},
        {QStringLiteral("beforeMs"), variantOf(rule->modifiedBeforeMs())},
        {QStringLiteral("advanced"), rule->hasMetadataPredicates()},
        {QStringLiteral("enabled"), rule->enabled()},
    };
}

// The `advanced` entry is not read, so bounds are applied even when that section is closed. A
// state without `enabled` saves a rule that is switched on.
QVariantMap FilterRuleFormModel::submit(const QVariantMap& state) const {
    auto failed = [](const QString& error) {
        return QVariantMap{{QStringLiteral("ok"), false},
                           {QStringLiteral("value"), QVariant()},
                           {QStringLiteral("error"), error}};
    };
    const auto action =
        filterActionFromName(state.value(QStringLiteral("action")).toString().toStdString());
    const auto target =
        filterTargetFromName(state.value(QStringLiteral("target")).toString().toStdString());
    if (!action || !target)
        return failed(QStringLiteral("unknown action or target"));
    try {
        const auto result = submitFilterRuleForm(FilterRuleFormInput{
            .action = *action,
            .target = *target,
            .pattern = state.value(QStringLiteral("pattern")).toString(),
            .minSize = state.value(QStringLiteral("minSize")).toString(),
            .maxSize = state.value(QStringLiteral("maxSize")).toString(),
            .afterMs = instantOf(state.value(QStringLiteral("afterMs"))),
            .beforeMs = instantOf(state.value(QStringLiteral("beforeMs"))),
            .enabled = state.value(QStringLiteral("enabled"), true).toBool(),
        });
        // A refusal the form knows is answered with a catalogue key; the other two failure paths
        // answer with plain text in the same `error` entry.
        if (const auto* error = std::get_if<FilterRuleFormError>(&result))
            return failed(QString::fromUtf8(filterRuleFormErrorKey(*error)));
        return {{QStringLiteral("ok"), true},
                {QStringLiteral("value"), filterRuleToMap(std::get<FilterRule>(result))},
                {QStringLiteral("error"), QString()}};
    } catch (...) {
        // Takes whatever submitFilterRuleForm lets through, as well as failures while the map is
        // built, so that no exception leaves a method called from QML.
        return failed(QString::fromStdString(errorText(std::current_exception())));
    }
}

double FilterRuleFormModel::localMidnight(int year, int month, int day) const {
    return static_cast<double>(localMidnightMs(year, month, day));
}

QString FilterRuleFormModel::dateLabel(double ms) const {
    return localDateLabel(static_cast<std::int64_t>(std::floor(ms)));
}

double FilterRuleFormModel::pickerStart(const QVariant& storedMs, double nowMs) const {
    return static_cast<double>(
        pickerStartMs(instantOf(storedMs), static_cast<std::int64_t>(std::floor(nowMs))));
}

}  // namespace wendlemark
