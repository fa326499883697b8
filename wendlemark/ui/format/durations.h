// Durations as the screens write them.
#pragma once

#include <QString>
#include <cstdint>

namespace wendlemark {

// Seconds with exactly one decimal and " s": 1234 ms → "1.2 s". Tenths are
// rounded half away from zero in integer arithmetic (1250 ms → "1.3 s"), so
// the text never depends on binary fractions; a negative duration that
// rounds to zero reads "0.0 s".
QString secondsText(std::int64_t ms);

// A run's duration in the run history: secondsText, but empty for 0 (the
// record of a conflict resolution, which took no time of its own), and a
// negative duration (the clock put back during the run) keeps its sign
// also when it rounds to zero ("-0.0 s").
QString tookText(std::int64_t durationMs);

}  // namespace wendlemark
