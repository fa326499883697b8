#include "ui/bridge/detail/run_history_model.h"

#include <algorithm>
#include <utility>

namespace wendlemark {

RunHistoryModel::RunHistoryModel(QObject* parent) : QAbstractListModel(parent) {}

int RunHistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant RunHistoryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count() || role != ReportRole)
        return {};
    return QVariant::fromValue(SyncReportValue(reports_[static_cast<std::size_t>(index.row())]));
}

QHash<int, QByteArray> RunHistoryModel::roleNames() const {
    return {{ReportRole, "report"}};
}

void RunHistoryModel::setReports(std::vector<SyncReport> reports) {
    // A reset rather than a diff: at most 50 rows of a few texts each, and a
    // new report moves every row down by one.
    beginResetModel();
    reports_ = std::move(reports);
    endResetModel();
    emit changed();
}

SyncReportValue RunHistoryModel::at(int row) const {
    if (row < 0 || row >= count())
        return {};
    return SyncReportValue(reports_[static_cast<std::size_t>(row)]);
}

int RunHistoryModel::countSince(double sinceMs) const {
    return static_cast<int>(std::count_if(
        reports_.begin(), reports_.end(),
        [&](const SyncReport& r) { return static_cast<double>(r.startedAtMs) >= sinceMs; }));
}

}  // namespace wendlemark
