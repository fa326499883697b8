// The format's texts for QML over the maps the state bridge hands to the
// screens: the singletons DetailTexts and FilterRuleText of the module
// Wendlemark.State.
#pragma once

#include <QtQml/qqml.h>

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <cstdint>
#include <functional>

#include "l10n/app_localizations.h"
#include "services/sync/pairing_status.h"
#include "ui/bridge/filter_rule_value.h"
#include "ui/bridge/pairing_status_value.h"
#include "ui/bridge/pairing_value.h"
#include "ui/bridge/schedule_runtime_value.h"
#include "ui/format/pairing_detail_texts.h"

namespace wendlemark {

// The singleton DetailTexts: the detail page's texts (ui/format/
// pairing_detail_texts.h) over the records as the state bridge hands them to
// QML (pairing, account, scheduleRuntime and pairingStatus values). Never
// throws; texts in the window tree's language.
class DetailTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using Catalogue = std::function<AppLocalizations()>;
    explicit DetailTexts(Catalogue catalogue, QObject* parent = nullptr);

    // The singleton of `engine`, in the language of its L10n.
    static DetailTexts* create(QQmlEngine* engine, QJSEngine* js);

    Q_INVOKABLE bool reviewMode(int openConflicts) const { return isReviewMode(openConflicts); }
    // `paused`: the pairing's.
    Q_INVOKABLE QString statusText(bool paused, int openConflicts,
                                   const wendlemark::PairingStatusValue& status) const;
    // `account`: an account value, or undefined for none.
    Q_INVOKABLE QString remoteText(const QVariant& account, const QString& remotePrefix) const;
    Q_INVOKABLE QString directionLabel(const QString& direction) const;
    // The schedule cell: the home screen's desktopScheduleText of the
    // pairing and its runtime.
    Q_INVOKABLE QString scheduleText(const wendlemark::PairingValue& pairing,
                                     const wendlemark::ScheduleRuntimeValue& runtime,
                                     double nowMs) const;
    Q_INVOKABLE QString directionArrow(const QString& direction) const;
    Q_INVOKABLE QString describeLine(const QString& localRoot, const QString& relPath) const;
    Q_INVOKABLE wendlemark::DetailControls controls(bool paused,
                                                    const wendlemark::PairingStatusValue& status,
                                                    int openConflicts, bool compact,
                                                    bool exists) const;

    // The facts the status text is made of.
    static DetailStatusFacts statusFacts(bool paused, std::int64_t openConflicts,
                                         const PairingStatus& status);

private:
    Catalogue catalogue_;
};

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
