// The activity of all pairings as the home screen's activity section shows it.
#pragma once

#include <cstdint>
#include <functional>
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
// (activity rows never change once written). With the same read it counts
// the reports started in the 72 hours before its clock's time.
// Main thread only.
class RecentActivityCell : public DerivedCell {
    Q_OBJECT

public:
    // The references must outlive the cell; `nowMs` gives the time in ms
    // since the epoch.
    RecentActivityCell(AppDatabase& database, SyncControllerRegistry& controllers,
                       PairingsNotifier& pairings, ActivityRevisionNotifier& activityRevision,
                       std::function<std::int64_t()> nowMs, QObject* parent = nullptr);

    const std::vector<PairingReport>& value();
    // The reports of every pairing, listed or not, started in the 72 hours
    // before the clock's time at the last recompute.
    std::int64_t runsInThreeDays();

protected:
    void recompute() override;

private:
    void recomputeInRead();

    AppDatabase& database_;
    std::function<std::int64_t()> nowMs_;
    std::vector<PairingReport> value_;
    std::int64_t runsInThreeDays_ = 0;
    // The row of each report in value_.
    std::vector<AppDatabase::ReportKey> keys_;
};

}  // namespace wendlemark
