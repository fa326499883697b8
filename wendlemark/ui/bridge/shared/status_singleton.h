// The singleton Status of the module Wendlemark.State: the pairings' live
// status, one object per stored pairing.
//
// Main thread only; the state must outlive it.
#pragma once

#include <QtQml/qqml.h>

#include <QObject>
#include <QString>

#include "state/keyed_objects.h"
#include "ui/bridge/shared/pairing_status_object.h"

namespace wendlemark {

class AppState;

class StatusSingleton : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Status)
    QML_SINGLETON

public:
    // The module's object of the state module installed last
    // (installQmlSingletons).
    static StatusSingleton* create(QQmlEngine* engine, QJSEngine* js);

    explicit StatusSingleton(AppState& state, QObject* parent = nullptr);

    // The status object of a stored pairing (kept by the bridge while the
    // pairing is stored), else null.
    Q_INVOKABLE wendlemark::PairingStatusObject* of(const QString& pairingId);

private:
    AppState& state_;
    KeyedObjects<PairingStatusObject> objects_;
};

}  // namespace wendlemark
