// What the pairing detail screen shows of one pairing's records: its open
// conflicts and its newest runs.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "data/app_database.h"
#include "data/conflict_row.h"
#include "model/sync_report.h"
#include "state/activity_revision_notifier.h"
#include "state/conflicts_notifier.h"
#include "state/derived_cell.h"
#include "state/sync_controller_registry.h"

namespace wendlemark {

struct PairingDetail {
    // Open conflicts, oldest first (creation time, then id).
    std::vector<ConflictRow> conflicts;
    // The newest 50 reports, newest first (start time, then row id).
    std::vector<SyncReport> reports;
};

// Recomputed (two queries) when the pairing's status changes other than by
// a run's progress, when any open-conflict count changes, and at every new
// activity revision. Main thread only.
class PairingDetailCell : public DerivedCell {
    Q_OBJECT

public:
    static constexpr std::int64_t kReportLimit = 50;

    // The references must outlive the cell.
    PairingDetailCell(std::string pairingId, AppDatabase& database,
                      SyncControllerRegistry& controllers, ConflictsNotifier& conflicts,
                      ActivityRevisionNotifier& activityRevision, QObject* parent = nullptr);

    const std::string& pairingId() const noexcept { return pairingId_; }
    const PairingDetail& value();

protected:
    void recompute() override;

private:
    std::string pairingId_;
    QString qPairingId_;
    AppDatabase& database_;
    PairingDetail value_;
};

}  // namespace wendlemark
