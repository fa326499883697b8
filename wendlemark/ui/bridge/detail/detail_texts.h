// The format's texts for QML over the maps the state bridge hands to the
// screens: the singletons DetailTexts and FilterRuleText of the module
// Wendlemark.State.
#pragma once

#include <QtQml/qqml.h>

#include <QObject>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>

#include "l10n/app_localizations.h"
#include "services/sync/pairing_status.h"
#include "ui/bridge/shared/pairing_status_value.h"
#include "ui/bridge/shared/pairing_value.h"
#include "ui/bridge/shared/schedule_runtime_value.h"
#include "ui/format/pairing_detail_texts.h"

namespace wendlemark {

// The format's DetailControls in this module: the detail screen's controls
// in one state of the pairing.
struct DetailControlsForeign {
    Q_GADGET
    QML_FOREIGN(wendlemark::DetailControls)
    QML_VALUE_TYPE(detailControls)
};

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

}  // namespace wendlemark
