// What the screens show of a pairing's schedule.
#pragma once

#include <cstdint>
#include <optional>

namespace wendlemark {

struct ScheduleRuntime {
    // When the armed interval timer fires, in milliseconds since the epoch;
    // absent for a watched folder.
    std::optional<std::int64_t> nextRunAtMs = std::nullopt;
    // The pairing's folder is being watched for changes.
    bool watching = false;

    friend bool operator==(const ScheduleRuntime&, const ScheduleRuntime&) = default;
};

}  // namespace wendlemark
