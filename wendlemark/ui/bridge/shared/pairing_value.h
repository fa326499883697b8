// A stored pairing as the screens read it: a typed value over the record,
// copied when read. Fields have the record's names; the schedule kind
// reads as its name, figures as JavaScript numbers, and an interval the
// pairing does not have as undefined. The record stays whole inside for
// C++ readers (the schedule text, the pairing form).
#pragma once

#include <QtQmlIntegration/qqmlintegration.h>

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>
#include <utility>

#include "data/pairing.h"

namespace wendlemark {

// A default value is no pairing: every text empty (the pairing form reads
// it as a new one).
class PairingValue {
    Q_GADGET
    QML_VALUE_TYPE(pairing)
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString name READ name)
    Q_PROPERTY(QString localPath READ localPath)
    Q_PROPERTY(QString accountId READ accountId)
    Q_PROPERTY(QString remotePrefix READ remotePrefix)
    // The text stored: "push", "pull" or "twoWay" as a rule.
    Q_PROPERTY(QString direction READ direction)
    // "manual", "interval" or "onChange".
    Q_PROPERTY(QString scheduleKind READ scheduleKind)
    // Undefined when the pairing has none.
    Q_PROPERTY(QVariant intervalMinutes READ intervalMinutes)
    Q_PROPERTY(bool paused READ paused)
    Q_PROPERTY(double concurrency READ concurrency)

public:
    PairingValue() = default;
    explicit PairingValue(Pairing pairing) : pairing_(std::move(pairing)) {}

    const Pairing& pairing() const { return pairing_; }

    QString id() const { return QString::fromStdString(pairing_.id); }
    QString name() const { return QString::fromStdString(pairing_.name); }
    QString localPath() const { return QString::fromStdString(pairing_.localPath); }
    QString accountId() const { return QString::fromStdString(pairing_.accountId); }
    QString remotePrefix() const { return QString::fromStdString(pairing_.remotePrefix); }
    QString direction() const { return QString::fromStdString(pairing_.direction); }
    QString scheduleKind() const;
    QVariant intervalMinutes() const;
    bool paused() const { return pairing_.paused; }
    double concurrency() const { return static_cast<double>(pairing_.concurrency); }

private:
    Pairing pairing_;
};

}  // namespace wendlemark
