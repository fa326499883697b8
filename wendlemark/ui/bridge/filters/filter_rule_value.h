// One filter rule as the screens read it: a typed value over the engine's
// rule, copied when read. Fields have the rule's names; the action and the
// target read as their names, the bounds as JavaScript numbers or, when
// the rule has none, undefined. The rule stays whole inside, so that C++
// readers (the rule's texts, the form) see it without a conversion.
#pragma once

#include <QtQmlIntegration/qqmlintegration.h>

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>
#include <utility>

#include "filter/filter_rule.h"

namespace wendlemark {

// A default value holds no rule: every field reads empty (no action, no
// target, switched off, no bounds), which only a row outside the list
// gives.
class FilterRuleValue {
    Q_GADGET
    QML_VALUE_TYPE(filterRule)
    // "include" or "exclude".
    Q_PROPERTY(QString action READ action)
    Q_PROPERTY(QString pattern READ pattern)
    // "files", "folders" or "both".
    Q_PROPERTY(QString target READ target)
    Q_PROPERTY(bool enabled READ enabled)
    Q_PROPERTY(QVariant minSizeBytes READ minSizeBytes)
    Q_PROPERTY(QVariant maxSizeBytes READ maxSizeBytes)
    Q_PROPERTY(QVariant modifiedAfterMs READ modifiedAfterMs)
    Q_PROPERTY(QVariant modifiedBeforeMs READ modifiedBeforeMs)

public:
    FilterRuleValue() = default;
    explicit FilterRuleValue(FilterRule rule) : rule_(std::move(rule)) {}

    // Null for a default value.
    const FilterRule* rule() const { return rule_ ? &*rule_ : nullptr; }

    QString action() const;
    QString pattern() const;
    QString target() const;
    bool enabled() const { return rule_ && rule_->enabled(); }
    QVariant minSizeBytes() const;
    QVariant maxSizeBytes() const;
    QVariant modifiedAfterMs() const;
    QVariant modifiedBeforeMs() const;

private:
    std::optional<FilterRule> rule_;
};

}  // namespace wendlemark
