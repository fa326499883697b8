// The object PairingDetail.of(id) answers: the records of one pairing that
// its detail screen shows.
//
// Main thread only; the state must outlive it.
#pragma once

#include <QtQml/qqml.h>

#include <QObject>
#include <QString>

#include "state/conflict_row_value.h"
#include "ui/bridge/detail/run_history_model.h"

namespace wendlemark {

class AppState;
class PairingDetailCell;

// One pairing's open conflicts (conflictRow values, oldest first) and newest
// 50 reports (newest first).
class PairingDetailObject : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A pairing's detail comes from PairingDetail.of(id)")
    Q_PROPERTY(QString pairingId READ pairingId CONSTANT)
    Q_PROPERTY(QList<wendlemark::ConflictRowValue> conflicts READ conflicts NOTIFY changed)
    Q_PROPERTY(wendlemark::RunHistoryModel* runs READ runs CONSTANT)

public:
    PairingDetailObject(AppState& state, const QString& pairingId);

    QString pairingId() const { return pairingId_; }
    QList<ConflictRowValue> conflicts() const { return conflicts_; }
    RunHistoryModel* runs() { return &runs_; }

signals:
    void changed();

private:
    void take();

    PairingDetailCell& cell_;
    QString pairingId_;
    QList<ConflictRowValue> conflicts_;
    RunHistoryModel runs_;
};

}  // namespace wendlemark
