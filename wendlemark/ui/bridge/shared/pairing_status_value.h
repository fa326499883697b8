// A pairing's live status as the screens read it: a typed value over the
// sync controller's record, copied when read. Fields have the record's
// names; enums read as their names, 64-bit figures as JavaScript numbers,
// and what a kind does not have (the report of a pairing that never ran,
// the path before a run's first operation, the plan of any kind but
// attention) as undefined. The record itself stays whole inside, so that
// C++ readers (the detail texts) see it without a conversion.
#pragma once

#include <QtQmlIntegration/qqmlintegration.h>

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>

#include "model/sync_plan.h"
#include "services/sync/pairing_status.h"
#include "ui/bridge/shared/sync_report_value.h"

namespace wendlemark {

// The figures of a plan waiting for approval.
class SyncPlanFigures {
    Q_GADGET
    QML_VALUE_TYPE(syncPlanFigures)
    Q_PROPERTY(double targetFileCount READ targetFileCount)
    Q_PROPERTY(double deleteCount READ deleteCount)
    Q_PROPERTY(double transferCount READ transferCount)
    Q_PROPERTY(double conflictCount READ conflictCount)
    Q_PROPERTY(double totalBytes READ totalBytes)

public:
    SyncPlanFigures() = default;
    explicit SyncPlanFigures(const SyncPlan& plan);

    double targetFileCount() const { return targetFileCount_; }
    double deleteCount() const { return deleteCount_; }
    double transferCount() const { return transferCount_; }
    double conflictCount() const { return conflictCount_; }
    double totalBytes() const { return totalBytes_; }

private:
    double targetFileCount_ = 0;
    double deleteCount_ = 0;
    double transferCount_ = 0;
    double conflictCount_ = 0;
    double totalBytes_ = 0;
};

// One pairing's PairingStatus. A default value is idle with no report: a
// pairing that never ran.
class PairingStatusValue {
    Q_GADGET
    QML_VALUE_TYPE(pairingStatus)
    // "idle", "syncing", "attention" or "error".
    Q_PROPERTY(QString kind READ kind)
    // Idle: the newest report (a syncReport), undefined when none.
    Q_PROPERTY(QVariant report READ report)
    // Syncing: operations done and planned, the path of the operation last
    // started (undefined when none), the bytes moved and planned; 0 and
    // undefined in the other kinds.
    Q_PROPERTY(double done READ done)
    Q_PROPERTY(double total READ total)
    Q_PROPERTY(QVariant path READ path)
    Q_PROPERTY(double bytesDone READ bytesDone)
    Q_PROPERTY(double bytesTotal READ bytesTotal)
    // Attention: the figures of the plan that waits (a syncPlanFigures),
    // undefined in the other kinds.
    Q_PROPERTY(QVariant plan READ plan)
    // Error: the error's full text; empty in the other kinds.
    Q_PROPERTY(QString message READ message)

public:
    PairingStatusValue() = default;
    explicit PairingStatusValue(PairingStatus status) : status_(std::move(status)) {}

    const PairingStatus& status() const { return status_; }

    QString kind() const;
    QVariant report() const;
    double done() const;
    double total() const;
    QVariant path() const;
    double bytesDone() const;
    double bytesTotal() const;
    QVariant plan() const;
    QString message() const;

private:
    const StatusSyncing* syncing() const { return std::get_if<StatusSyncing>(&status_); }

    PairingStatus status_;
};

}  // namespace wendlemark
