// The singletons Status, Schedules and Activity of the module
// Wendlemark.State: what changes while the application runs (the pairings'
// live status, their next runs, the newest reports), replaced as a whole at
// each change.
//
// Main thread only; the state must outlive them.
#pragma once

#include <QtQml/qqml.h>

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtGlobal>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/pairing_report.h"
#include "services/sync/pairing_status.h"
#include "state/keyed_objects.h"
#include "ui/bridge/pairing_status_value.h"
#include "ui/bridge/progress_pace.h"
#include "ui/bridge/schedule_runtime_value.h"

namespace wendlemark {

class AppState;

// One pairing's status (`value`), following its controller, and the run's
// byte progress.
class PairingStatusObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString pairingId READ pairingId CONSTANT)
    Q_PROPERTY(wendlemark::PairingStatusValue value READ value NOTIFY valueChanged)
    // The bytes done of the run's plan, 0 to 1, paced to a few changes a
    // second (ProgressPace); -1 when no run with bytes to move is under way.
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)

public:
    PairingStatusObject(AppState& state, QString pairingId, QObject* parent = nullptr);

    QString pairingId() const { return pairingId_; }
    PairingStatusValue value() const { return value_; }
    double progress() const { return progress_; }

    // Reads the controller's status again; announces a change.
    void take();

signals:
    void valueChanged();
    void progressChanged();

private:
    void takeProgress(const PairingStatus& status);

    AppState& state_;
    QString pairingId_;
    PairingStatusValue value_;
    double progress_ = ProgressPace::kNone;
    ProgressPace pace_{[this] { take(); }, this};
};

class StatusSingleton : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Status)
    QML_SINGLETON

public:
    // The module's object of the state module that registered itself last
    // (StateModule::registerTypes).
    static StatusSingleton* create(QQmlEngine* engine, QJSEngine* js);

    explicit StatusSingleton(AppState& state, QObject* parent = nullptr);

    // The status object of a stored pairing (kept by the bridge while the
    // pairing is stored), else null.
    Q_INVOKABLE wendlemark::PairingStatusObject* of(const QString& pairingId);

private:
    AppState& state_;
    KeyedObjects<PairingStatusObject> objects_;
};

// One pairing's next run (`value`), following the schedule cell.
class PairingScheduleObject : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Schedules.of(pairingId) answers them")
    Q_PROPERTY(QString pairingId READ pairingId CONSTANT)
    Q_PROPERTY(wendlemark::ScheduleRuntimeValue value READ value NOTIFY valueChanged)

public:
    PairingScheduleObject(AppState& state, QString pairingId, QObject* parent = nullptr);

    QString pairingId() const { return pairingId_; }
    ScheduleRuntimeValue value() const { return value_; }

    // Reads the cell again; announces a change.
    void take();

signals:
    void valueChanged();

private:
    ScheduleRuntimeValue read() const;

    AppState& state_;
    QString pairingId_;
    ScheduleRuntimeValue value_;
};

class SchedulesSingleton : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Schedules)
    QML_SINGLETON

public:
    // The module's object of the state module that registered itself last
    // (StateModule::registerTypes).
    static SchedulesSingleton* create(QQmlEngine* engine, QJSEngine* js);

    explicit SchedulesSingleton(AppState& state, QObject* parent = nullptr);

    // The schedule object of a stored pairing (kept by the bridge while the
    // pairing is stored), else null.
    Q_INVOKABLE wendlemark::PairingScheduleObject* of(const QString& pairingId);

private:
    AppState& state_;
    KeyedObjects<PairingScheduleObject> objects_;
};

class ActivitySingleton : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Activity)
    QML_SINGLETON
    // The 60 newest reports of all pairings, newest first: {pairingId, report}.
    Q_PROPERTY(QVariantList recent READ recent NOTIFY recentChanged)
    // Rises whenever the activity changed in a way no status announces.
    Q_PROPERTY(double revision READ revision NOTIFY revisionChanged)

public:
    // The module's object of the state module that registered itself last
    // (StateModule::registerTypes).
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
