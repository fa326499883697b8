// The object Pairings.of(id) answers for one stored pairing.
//
// Main thread only; the state must outlive it.
#pragma once

#include <QtQml/qqml.h>

#include <QObject>
#include <QString>

#include "ui/bridge/shared/pairing_value.h"

namespace wendlemark {

class AppState;

// One stored pairing (`value`), following the pairing list. Once the
// pairing is removed, `stored` turns false at once (the object itself goes
// from the event loop) and `value` stays the last record.
class PairingRecordObject : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Pairings.of(id) answers them")
    Q_PROPERTY(QString pairingId READ pairingId CONSTANT)
    Q_PROPERTY(wendlemark::PairingValue value READ value NOTIFY valueChanged)
    Q_PROPERTY(bool stored READ stored NOTIFY storedChanged)

public:
    PairingRecordObject(AppState& state, QString pairingId, QObject* parent = nullptr);

    QString pairingId() const { return pairingId_; }
    PairingValue value() const { return value_; }
    bool stored() const { return stored_; }

    // Reads the stored record again; announces a change.
    void take();

signals:
    void valueChanged();
    void storedChanged();

private:
    AppState& state_;
    QString pairingId_;
    PairingValue value_;
    bool stored_ = true;
};

}  // namespace wendlemark
