// When each pairing runs next, and whether its folder is watched, as the
// pairing rows show it.
#pragma once

#include <map>
#include <string>

#include "services/sync/schedule_runtime.h"
#include "services/sync/sync_coordinator.h"
#include "state/derived_cell.h"

namespace wendlemark {

// A copy of the coordinator's runtimes by pairing id, taken again after each
// change the coordinator announces; a pairing without a schedule has no
// entry. Main thread only.
class ScheduleRuntimeCell : public DerivedCell {
    Q_OBJECT

public:
    // The coordinator must outlive the cell.
    explicit ScheduleRuntimeCell(SyncCoordinator& coordinator, QObject* parent = nullptr);

    const std::map<std::string, ScheduleRuntime>& value();

protected:
    void recompute() override;

private:
    SyncCoordinator& coordinator_;
    std::map<std::string, ScheduleRuntime> value_;
};

}  // namespace wendlemark
