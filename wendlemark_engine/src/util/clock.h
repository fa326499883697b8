#pragma once

#include <chrono>
#include <cstdint>

namespace wendlemark {

// The wall-clock time in whole milliseconds since the Unix epoch (the floor
// of the microseconds divided by 1000): the time a run stamps on its index
// rows and reports.
inline std::int64_t currentTimeMs() {
    return std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now())
        .time_since_epoch()
        .count();
}

}  // namespace wendlemark
