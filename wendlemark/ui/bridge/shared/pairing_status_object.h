// The object Status.of(id) answers: one pairing's live status, replaced as
// a whole at each change.
//
// Main thread only; the state must outlive it.
#pragma once

#include <QtQml/qqml.h>

#include <QObject>
#include <QString>

#include "services/sync/pairing_status.h"
#include "ui/bridge/shared/pairing_status_value.h"
#include "ui/bridge/shared/progress_pace.h"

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

}  // namespace wendlemark
