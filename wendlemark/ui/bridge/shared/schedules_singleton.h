// The singleton Schedules of the module Wendlemark.State: the pairings'
// next runs, one object per stored pairing.
//
// Main thread only; the state must outlive it.
#pragma once

#include <QtQml/qqml.h>

#include <QObject>
#include <QString>

#include "state/keyed_objects.h"
#include "ui/bridge/shared/pairing_schedule_object.h"

namespace wendlemark {

class AppState;

class SchedulesSingleton : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Schedules)
    QML_SINGLETON

public:
    // The module's object of the state module installed last
    // (installQmlSingletons).
    static SchedulesSingleton* create(QQmlEngine* engine, QJSEngine* js);

    explicit SchedulesSingleton(AppState& state, QObject* parent = nullptr);

    // The schedule object of a stored pairing (kept by the bridge while the
    // pairing is stored), else null.
    Q_INVOKABLE wendlemark::PairingScheduleObject* of(const QString& pairingId);

private:
    AppState& state_;
    KeyedObjects<PairingScheduleObject> objects_;
};

}  // namespace wendlemark
