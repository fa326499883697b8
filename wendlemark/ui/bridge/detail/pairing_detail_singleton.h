// The singleton PairingDetail of the module Wendlemark.State: one detail
// object per stored pairing.
//
// Main thread only; the state must outlive it.
#pragma once

#include <QtQml/qqml.h>

#include <QObject>
#include <QString>

#include "state/keyed_objects.h"
#include "ui/bridge/detail/pairing_detail_object.h"

namespace wendlemark {

class AppState;

class PairingDetailSingleton : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(PairingDetail)
    QML_SINGLETON

public:
    // The module's object of the state module installed last
    // (installQmlSingletons).
    static PairingDetailSingleton* create(QQmlEngine* engine, QJSEngine* js);

    explicit PairingDetailSingleton(AppState& state, QObject* parent = nullptr);
    // Null for an id no stored pairing has.
    Q_INVOKABLE wendlemark::PairingDetailObject* of(const QString& pairingId);

private:
    AppState& state_;
    KeyedObjects<PairingDetailObject> objects_;
};

}  // namespace wendlemark
