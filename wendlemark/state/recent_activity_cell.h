// The activity of all pairings as the home screen's activity section shows it.
#pragma once

#include <vector>

#include "data/app_database.h"
#include "data/pairing_report.h"
#include "state/activity_revision_notifier.h"
#include "state/derived_cell.h"
#include "state/pairings_notifier.h"
#include "state/sync_controller_registry.h"

namespace wendlemark {

// The 60 newest reports of all pairings, newest first (start time, then row
// id): listRecentReports' answer. Recomputed at every new activity
// revision, every change of the pairing list and every status change of any
// pairing other than a run's progress: a finished run shows through its
// status change alone. A recompute reads which rows are the newest from the
// start-time index and reads only the reports of rows it does not hold
// (activity rows never change once written).
// Main thread only.
class RecentActivityCell : public DerivedCell {
    Q_OBJECT

public:
    // The references must outlive the cell.
    RecentActivityCell(AppDatabase& database, SyncControllerRegistry& controllers,
                       PairingsNotifier& pairings, ActivityRevisionNotifier& activityRevision,
                       QObject* parent = nullptr);

    const std::vector<PairingReport>& value();

protected:
    void recompute() override;

private:
    AppDatabase& database_;
    std::vector<PairingReport> value_;
    // The row of each report in value_.
    std::vector<AppDatabase::ReportKey> keys_;
};

}  // namespace wendlemark
