// The object Schedules.of(id) answers: one pairing's next run, replaced as
// a whole at each change.
//
// Main thread only; the state must outlive it.
#pragma once

#include <QtQml/qqml.h>

#include <QObject>
#include <QString>

#include "ui/bridge/shared/schedule_runtime_value.h"

namespace wendlemark {

class AppState;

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

}  // namespace wendlemark
