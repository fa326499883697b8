/*
 * Writes millisecond durations as seconds with one decimal, rounding an unsigned magnitude and
 * adding the sign as text.
 */
#include "ui/format/durations.h"

namespace wendlemark {

QString secondsText(std::int64_t ms) {
    const bool negative = ms < 0;
    // Unsigned, so that the most negative value has a magnitude.
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(ms) : static_cast<std::uint64_t>(ms);
    // 1949 gives 19 tenths, "1.9 s"; 1960 gives 20, "2.0 s".
    const std::uint64_t tenths = magnitude / 100 + (magnitude % 100 >= 50 ? 1 : 0);
    return QStringLiteral("%1%2.%3 s")
        .arg(negative && tenths > 0 ? QStringLiteral("-") : QString())
        .arg(tenths / 10)
        .arg(tenths % 10);
}

QString tookText(std::int64_t durationMs) {
    if (durationMs == 0)
        return {};
    const QString text = secondsText(durationMs);
    // -30 rounds to "0.0 s" and gets its sign here; -1200 already has one.
    return durationMs < 0 && !text.startsWith(u'-') ? u'-' + text : text;
}

}  // namespace wendlemark
