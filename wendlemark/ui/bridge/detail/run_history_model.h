// A pairing's run history as the screens list it: one row per report in the
// order given (the detail cell's newest first), each row the typed report
// (role `report`, a syncReport value) that the run history's texts are made
// of. Replaced as a whole whenever the reports change.
//
// Main thread only.
#pragma once

#include <QtQml/qqml.h>

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <vector>

#include "model/sync_report.h"
#include "ui/bridge/shared/sync_report_value.h"

namespace wendlemark {

class RunHistoryModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A pairing's runs come from PairingDetail.of(id).runs")
    Q_PROPERTY(int count READ count NOTIFY changed)

public:
    enum Role { ReportRole = Qt::UserRole + 1 };
    Q_ENUM(Role)

    explicit RunHistoryModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(reports_.size()); }
    const std::vector<SyncReport>& reports() const { return reports_; }
    void setReports(std::vector<SyncReport> reports);

    // The report of that row; an empty report outside the rows.
    Q_INVOKABLE wendlemark::SyncReportValue at(int row) const;
    // How many reports started at or after `sinceMs`.
    Q_INVOKABLE int countSince(double sinceMs) const;

signals:
    // After every setReports.
    void changed();

private:
    std::vector<SyncReport> reports_;
};

}  // namespace wendlemark
