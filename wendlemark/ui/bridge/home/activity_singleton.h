// The singleton Activity of the module Wendlemark.State: the newest reports
// of all pairings, replaced as a whole at each change, and their counts.
//
// Main thread only; the state must outlive it.
#pragma once

#include <QtQml/qqml.h>

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <cstdint>
#include <vector>

#include "data/pairing_report.h"

namespace wendlemark {

class AppState;

class ActivitySingleton : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Activity)
    QML_SINGLETON
    // The 60 newest reports of all pairings, newest first: {pairingId, report}.
    Q_PROPERTY(QVariantList recent READ recent NOTIFY recentChanged)
    // Rises whenever the activity changed in a way no status announces.
    Q_PROPERTY(double revision READ revision NOTIFY revisionChanged)

public:
    // The module's object of the state module installed last
    // (installQmlSingletons).
    static ActivitySingleton* create(QQmlEngine* engine, QJSEngine* js);

    explicit ActivitySingleton(AppState& state, QObject* parent = nullptr);

    // Converted when first read after a change.
    QVariantList recent() const;
    double revision() const;

    // The same records for C++ readers (the activity section's model),
    // without the conversion; recentChanged() tells of a new value.
    const std::vector<PairingReport>& recentReports() const;
    // The reports started in the 72 hours before the state's clock, counted
    // with the records.
    std::int64_t runsInThreeDays() const;

    Q_INVOKABLE void refresh();
    // The reports started at or after `sinceMs` (the home screens pass now
    // minus 72 hours), as the result's value: {total, ok, partial,
    // attention, failed, byPairing: {pairingId: {total, ok, partial,
    // attention, failed}}}; counts of 0 included, pairings without reports
    // left out of byPairing.
    Q_INVOKABLE QVariantMap countsSince(double sinceMs);
    // The number of reports started at or after `sinceMs` as the result's
    // value: countsSince's total alone, without reading the reports.
    Q_INVOKABLE QVariantMap countSince(double sinceMs);

signals:
    void recentChanged();
    void revisionChanged();

private:
    void take();

    AppState& state_;
    mutable QVariantList recent_;
    mutable bool recentStale_ = true;
};

}  // namespace wendlemark
