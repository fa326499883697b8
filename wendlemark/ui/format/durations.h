// Durations as the screens write them.
#pragma once

#include <QString>
#include <cstdint>

namespace wendlemark {

// Seconds with exactly one decimal and " s": 1234 ms → "1.2 s". Tenths are
// rounded half away from zero in integer arithmetic (1250 ms → "1.3 s"), so
// the text never depends on binary fractions.
QString secondsText(std::int64_t ms);

}  // namespace wendlemark
