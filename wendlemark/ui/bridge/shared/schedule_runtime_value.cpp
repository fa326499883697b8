/*
 * Gives the next run's time as a number, or undefined without a record or time.
 */
#include "ui/bridge/shared/schedule_runtime_value.h"

namespace wendlemark {

QVariant ScheduleRuntimeValue::nextRunAtMs() const {
    if (!runtime_ || !runtime_->nextRunAtMs)
        return {};
    return static_cast<double>(*runtime_->nextRunAtMs);
}

}  // namespace wendlemark
