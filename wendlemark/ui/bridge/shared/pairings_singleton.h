// The singleton Pairings of the module Wendlemark.State: the stored
// pairings as lists of maps (ui/bridge/shared/state_maps.h) and one object
// per pairing, replaced as a whole when the notifier changes, and the
// notifier's operations. Synchronous operations answer {ok, value, error};
// asynchronous ones call a callback once with it. Nothing thrown reaches
// QML.
//
// Main thread only; the state must outlive it.
#pragma once

#include <QtQml/qqml.h>

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <vector>

#include "state/keyed_objects.h"
#include "ui/bridge/shared/pairing_record_object.h"

namespace wendlemark {

class AppState;

class PairingsSingleton : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Pairings)
    QML_SINGLETON
    Q_PROPERTY(QVariantList list READ list NOTIFY listChanged)

public:
    // The module's object of the state module installed last
    // (installQmlSingletons).
    static PairingsSingleton* create(QQmlEngine* engine, QJSEngine* js);

    explicit PairingsSingleton(AppState& state, QObject* parent = nullptr);

    // Converted for QML when first read after a change: the first screen
    // reads the pairings through the pairings model, not this list.
    QVariantList list() const;

    // The same pairings for C++ readers, without the conversion.
    const std::vector<Pairing>& records() const;

    // The pairing map, or undefined.
    Q_INVOKABLE QVariant byId(const QString& id) const;
    // The object of a stored pairing (kept by the bridge while the pairing
    // is stored), else null.
    Q_INVOKABLE wendlemark::PairingRecordObject* of(const QString& id);
    Q_INVOKABLE QVariantMap add(const QVariantMap& pairing);
    Q_INVOKABLE QVariantMap update(const QVariantMap& pairing);
    Q_INVOKABLE QVariantMap pause(const QString& id);
    Q_INVOKABLE QVariantMap resume(const QString& id);
    Q_INVOKABLE QVariantMap setConcurrency(const QString& id, double concurrency);
    Q_INVOKABLE void remove(const QString& id, const QJSValue& callback);

signals:
    void listChanged();
    // After each remove, before its callback.
    void removeFinished(const QString& id, bool ok);

private:
    AppState& state_;
    KeyedObjects<PairingRecordObject> objects_;
    mutable QVariantList list_;
    mutable bool listStale_ = true;
};

}  // namespace wendlemark
