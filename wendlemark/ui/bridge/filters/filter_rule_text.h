// The format's texts for QML over the maps the state bridge hands to the
// screens: the singletons DetailTexts and FilterRuleText of the module
// Wendlemark.State.
#pragma once

#include <QtQml/qqml.h>

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>

#include "ui/bridge/filters/filter_rule_value.h"

namespace wendlemark {

// The functions for QML, as the singleton FilterRuleText of
// Wendlemark.State. `l10n` is the L10n singleton; a binding that calls them
// also reads L10n.revision.
class FilterRuleText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QString target(QObject* l10n, const QString& target) const;
    Q_INVOKABLE QString head(QObject* l10n, const wendlemark::FilterRuleValue& rule) const;
    Q_INVOKABLE QString status(QObject* l10n, const wendlemark::FilterRuleValue& rule) const;
    Q_INVOKABLE QString sentence(QObject* l10n, const QString& action, const QString& target,
                                 const QString& pattern, const QFont& patternFont,
                                 const QColor& patternColor) const;
    Q_INVOKABLE QString line(const QString& head, const QString& pattern, const QFont& headFont,
                             const QFont& patternFont, qreal width) const;
};

}  // namespace wendlemark
