// The singleton Pairings of the module Wendlemark.State: the ids of the
// stored pairings, one object per stored pairing with all that the screens
// show of it (PairingObject), and the notifier's operations. Synchronous
// operations answer {ok, value, error}; asynchronous ones call a callback
// once with it. Nothing thrown reaches QML.
//
// Main thread only; the state must outlive it.
#pragma once

#include <QtQml/qqml.h>

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <vector>

#include "state/keyed_objects.h"
#include "ui/bridge/shared/pairing_object.h"

namespace wendlemark {

class AppState;

class PairingsSingleton : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Pairings)
    QML_SINGLETON
    // In the notifier's order.
    Q_PROPERTY(QStringList ids READ ids NOTIFY changed)

public:
    // The module's object of the state module installed last
    // (installQmlSingletons).
    static PairingsSingleton* create(QQmlEngine* engine, QJSEngine* js);

    explicit PairingsSingleton(AppState& state, QObject* parent = nullptr);

    QStringList ids() const;
    // The same pairings for C++ readers.
    const std::vector<Pairing>& records() const;

    // The object of a stored pairing (kept by the bridge while the pairing
    // is stored, then deleted from the event loop, as bindings may still
    // hold it in this turn), else null.
    Q_INVOKABLE wendlemark::PairingObject* of(const QString& id);
    Q_INVOKABLE QVariantMap add(const QVariantMap& pairing);
    Q_INVOKABLE QVariantMap update(const QVariantMap& pairing);
    Q_INVOKABLE QVariantMap pause(const QString& id);
    Q_INVOKABLE QVariantMap resume(const QString& id);
    Q_INVOKABLE QVariantMap setConcurrency(const QString& id, double concurrency);
    Q_INVOKABLE void remove(const QString& id, const QJSValue& callback);

signals:
    // The stored pairings changed (after their objects took the change).
    void changed();
    // After each remove, before its callback.
    void removeFinished(const QString& id, bool ok);

private:
    AppState& state_;
    KeyedObjects<PairingObject> objects_;
};

}  // namespace wendlemark
