/*
 * Copies the coordinator's runtimes into the cell on recompute; the coordinator's signal only
 * marks the copy stale, and value() has it renewed before returning it.
 */
#include "state/schedule_runtime_cell.h"

namespace wendlemark {

ScheduleRuntimeCell::ScheduleRuntimeCell(SyncCoordinator& coordinator, QObject* parent)
    : DerivedCell("Reading the schedule runtimes", parent), coordinator_(coordinator) {
    connect(&coordinator_, &SyncCoordinator::scheduleRuntimeChanged, this,
            &ScheduleRuntimeCell::markDirty);
}

const std::map<std::string, ScheduleRuntime>& ScheduleRuntimeCell::value() {
    ensureFresh();
    return value_;
}

void ScheduleRuntimeCell::recompute() {
    value_ = coordinator_.scheduleRuntime();
}

}  // namespace wendlemark
