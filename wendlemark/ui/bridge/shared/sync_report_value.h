// One applied run's report as the screens read it: a typed value over the
// stored record, copied when read. Fields have the record's names; the
// status reads as its name, 64-bit figures as JavaScript numbers. The
// record stays whole inside for the format's functions.
#pragma once

#include <QtQmlIntegration/qqmlintegration.h>

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <utility>

#include "model/sync_report.h"

namespace wendlemark {

class SyncReportValue {
    Q_GADGET
    QML_VALUE_TYPE(syncReport)
    Q_PROPERTY(QString pairingId READ pairingId)
    Q_PROPERTY(double startedAtMs READ startedAtMs)
    Q_PROPERTY(double durationMs READ durationMs)
    Q_PROPERTY(double filesTransferred READ filesTransferred)
    Q_PROPERTY(double bytesTransferred READ bytesTransferred)
    Q_PROPERTY(double filesDeleted READ filesDeleted)
    // "ok", "partial", "attention" or "failed".
    Q_PROPERTY(QString status READ status)
    Q_PROPERTY(QStringList notes READ notes)

public:
    SyncReportValue() = default;
    explicit SyncReportValue(SyncReport report) : report_(std::move(report)) {}

    const SyncReport& report() const { return report_; }

    QString pairingId() const;
    double startedAtMs() const { return static_cast<double>(report_.startedAtMs); }
    double durationMs() const { return static_cast<double>(report_.durationMs); }
    double filesTransferred() const { return static_cast<double>(report_.filesTransferred); }
    double bytesTransferred() const { return static_cast<double>(report_.bytesTransferred); }
    double filesDeleted() const { return static_cast<double>(report_.filesDeleted); }
    QString status() const;
    QStringList notes() const;

private:
    SyncReport report_;
};

}  // namespace wendlemark
