/*
 * Coalesces invalidations into one queued settle(); an earlier read recomputes at once but leaves
 * changed() to that call.
 */
#include "state/derived_cell.h"

#include <utility>

#include "services/shell/shell_log.h"
#include "state/state_log.h"

namespace wendlemark {

DerivedCell::DerivedCell(const char* name, QObject* parent) : QObject(parent), name_(name) {
    // Queued because recompute() is still pure virtual during this constructor.
    scheduled_ = true;
    QMetaObject::invokeMethod(this, &DerivedCell::settle, Qt::QueuedConnection);
}

quint64 DerivedCell::revision() {
    ensureFresh();
    return revision_;
}

void DerivedCell::markDirty() {
    dirty_ = true;
    if (scheduled_)
        return;
    scheduled_ = true;
    QMetaObject::invokeMethod(this, &DerivedCell::settle, Qt::QueuedConnection);
}

void DerivedCell::ensureFresh() {
    if (dirty_)
        recomputeNow();
}

void DerivedCell::recomputeNow() {
    // Cleared first, so a markDirty() during recompute() is kept.
    dirty_ = false;
    ++recomputations_;
    bool computed = false;
    logFailures(lcState, name_, [this, &computed] {
        recompute();
        computed = true;
    });
    // After a failure the revision stays, and only another markDirty() retries.
    if (computed) {
        ++revision_;
        unannounced_ = true;
    }
}

void DerivedCell::settle() {
    // Reset first, so a markDirty() from recompute() or a changed() handler queues another turn.
    scheduled_ = false;
    ensureFresh();
    if (std::exchange(unannounced_, false))
        emit changed();
}

}  // namespace wendlemark
