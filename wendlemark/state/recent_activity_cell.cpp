#include "state/recent_activity_cell.h"

namespace wendlemark {

RecentActivityCell::RecentActivityCell(AppDatabase& database, SyncControllerRegistry& controllers,
                                       PairingsNotifier& pairings,
                                       ActivityRevisionNotifier& activityRevision, QObject* parent)
    : DerivedCell("Reading the recent activity", parent), database_(database) {
    connect(&controllers, &SyncControllerRegistry::statusChangedBeyondProgress, this,
            &RecentActivityCell::markDirty);
    connect(&controllers, &SyncControllerRegistry::revisionChanged, this,
            &RecentActivityCell::markDirty);
    connect(&pairings, &PairingsNotifier::changed, this, &RecentActivityCell::markDirty);
    connect(&activityRevision, &ActivityRevisionNotifier::changed, this,
            &RecentActivityCell::markDirty);
}

const std::vector<PairingReport>& RecentActivityCell::value() {
    ensureFresh();
    return value_;
}

void RecentActivityCell::recompute() {
    value_ = database_.listRecentReports();  // throw SqliteError
}

}  // namespace wendlemark
