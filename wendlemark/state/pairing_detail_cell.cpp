/*
 * Signals from the controllers, the conflict counts and the activity revision mark the cell dirty;
 * value() has it freshened before handing out the reference.
 */
#include "state/pairing_detail_cell.h"

#include <utility>

namespace wendlemark {

PairingDetailCell::PairingDetailCell(std::string pairingId, AppDatabase& database,
                                     SyncControllerRegistry& controllers,
                                     ConflictsNotifier& conflicts,
                                     ActivityRevisionNotifier& activityRevision, QObject* parent)
    : DerivedCell("Reading a pairing's conflicts and runs", parent),
      pairingId_(std::move(pairingId)),
      qPairingId_(QString::fromStdString(pairingId_)),
      database_(database) {
    connect(&controllers, &SyncControllerRegistry::statusChangedBeyondProgress, this,
            [this](const QString& id) {
                // Other pairings' status changes are ignored. The id is compared with the QString
                // made once in the constructor, which spares a conversion at each signal.
                if (id == qPairingId_)
                    markDirty();
            });
    // These three connections have no id check, so a change in another pairing marks this cell
    // dirty too.
    connect(&controllers, &SyncControllerRegistry::revisionChanged, this,
            &PairingDetailCell::markDirty);
    connect(&conflicts, &ConflictsNotifier::changed, this, &PairingDetailCell::markDirty);
    connect(&activityRevision, &ActivityRevisionNotifier::changed, this,
            &PairingDetailCell::markDirty);
}

const PairingDetail& PairingDetailCell::value() {
    ensureFresh();
    return value_;
}

void PairingDetailCell::recompute() {
    // Filled aside first: if the second query throws, value_ keeps its earlier conflicts and
    // reports as a matching pair.
    PairingDetail next;
    next.conflicts = database_.listOpenConflicts(pairingId_);        // throw SqliteError
    next.reports = database_.listReports(pairingId_, kReportLimit);  // throw SqliteError
    value_ = std::move(next);
}

}  // namespace wendlemark
