#include "services/sync/sync_status_texts.h"

#include <limits>

namespace wendlemark {
namespace {

constexpr std::int64_t kJustNowBelowMs = 90'000;
constexpr std::int64_t kMinuteMs = 60'000;
constexpr std::int64_t kHourMs = 3'600'000;
constexpr std::int64_t kDayMs = 86'400'000;

// value / unit to the nearest whole number, halves up; value >= 0.
std::int64_t roundedQuotient(std::int64_t value, std::int64_t unit) {
    const std::int64_t quotient = value / unit;
    return value % unit >= unit - unit / 2 ? quotient + 1 : quotient;
}

}  // namespace

QString relativeSyncAge(std::int64_t timeMs, const AppLocalizations& texts, std::int64_t nowMs) {
    if (timeMs >= nowMs)
        return texts.justNow();
    // now - time without overflow: a time far in the past is simply days ago.
    const std::int64_t ageMs =
        timeMs < 0 && nowMs > std::numeric_limits<std::int64_t>::max() + timeMs
            ? std::numeric_limits<std::int64_t>::max()
            : nowMs - timeMs;
    if (ageMs < kJustNowBelowMs)
        return texts.justNow();
    if (ageMs < kHourMs)
        return texts.minutesShort(roundedQuotient(ageMs, kMinuteMs));
    if (ageMs < kDayMs)
        return texts.hoursShort(roundedQuotient(ageMs, kHourMs));
    return texts.daysShort(roundedQuotient(ageMs, kDayMs));
}

}  // namespace wendlemark
