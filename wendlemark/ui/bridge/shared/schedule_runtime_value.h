// A pairing's next run as the screens read it: a typed value over the
// schedule cell's record, copied when read. A pairing the cell has no
// record of (manual, paused, or not armed yet) reads `scheduled` false.
#pragma once

#include <QtQmlIntegration/qqmlintegration.h>

#include <QMetaType>
#include <QObject>
#include <QVariant>
#include <optional>
#include <utility>

#include "services/sync/schedule_runtime.h"

namespace wendlemark {

class ScheduleRuntimeValue {
    Q_GADGET
    QML_VALUE_TYPE(scheduleRuntime)
    Q_PROPERTY(bool scheduled READ scheduled)
    // When the interval timer fires, in milliseconds since the epoch;
    // undefined when none is armed (a watched folder, no record).
    Q_PROPERTY(QVariant nextRunAtMs READ nextRunAtMs)
    Q_PROPERTY(bool watching READ watching)

public:
    // No record.
    ScheduleRuntimeValue() = default;
    explicit ScheduleRuntimeValue(std::optional<ScheduleRuntime> runtime)
        : runtime_(std::move(runtime)) {}

    // The record, or null when there is none.
    const ScheduleRuntime* runtime() const { return runtime_ ? &*runtime_ : nullptr; }

    bool scheduled() const { return runtime_.has_value(); }
    QVariant nextRunAtMs() const;
    bool watching() const { return runtime_ && runtime_->watching; }

    friend bool operator==(const ScheduleRuntimeValue&, const ScheduleRuntimeValue&) = default;

private:
    std::optional<ScheduleRuntime> runtime_;
};

}  // namespace wendlemark
