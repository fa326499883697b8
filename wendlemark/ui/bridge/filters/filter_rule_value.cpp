/*
 * Reads the fields of the held rule for QML, converting on each call; without a rule, texts come
 * back empty and bounds undefined.
 */
#include "ui/bridge/filters/filter_rule_value.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace wendlemark {

namespace {

// The length is passed along because a string_view need not end in a null character.
QString name(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

// Keeps a bound of 0 apart from no bound: the first reads as the number 0, the second as
// undefined. Doubles hold whole numbers exactly up to 2^53.
QVariant number(const std::optional<std::int64_t>& value) {
    return value ? QVariant(static_cast<double>(*value)) : QVariant();
}

}  // namespace

QString FilterRuleValue::action() const {
    return rule_ ? name(toName(rule_->action())) : QString();
}

QString FilterRuleValue::pattern() const {
    return rule_ ? QString::fromStdString(rule_->pattern()) : QString();
}

QString FilterRuleValue::target() const {
    return rule_ ? name(toName(rule_->target())) : QString();
}

QVariant FilterRuleValue::minSizeBytes() const {
    return rule_ ? number(rule_->minSizeBytes()) : QVariant();
}

QVariant FilterRuleValue::maxSizeBytes() const {
    return rule_ ? number(rule_->maxSizeBytes()) : QVariant();
}

QVariant FilterRuleValue::modifiedAfterMs() const {
    return rule_ ? number(rule_->modifiedAfterMs()) : QVariant();
}

QVariant FilterRuleValue::modifiedBeforeMs() const {
    return rule_ ? number(rule_->modifiedBeforeMs()) : QVariant();
}

}  // namespace wendlemark
