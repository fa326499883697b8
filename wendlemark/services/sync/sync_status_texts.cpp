#include "services/sync/sync_status_texts.h"

#include <initializer_list>
#include <limits>

#include "util/errors.h"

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

bool containsAny(std::string_view text, std::initializer_list<std::string_view> fragments) {
    for (const std::string_view fragment : fragments) {
        if (text.find(fragment) != std::string_view::npos)
            return true;
    }
    return false;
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

QString humanizeSyncError(std::string_view error, const AppLocalizations& texts) {
    namespace m = error_markers;
    if (containsAny(error, {m::kPathNotFoundErrorType, m::kNoSuchFileFragment,
                            m::kFolderUnreachableText})) {
        return texts.folderUnreachableError();
    }
    if (containsAny(error, {m::kSocketErrorType, m::kConnectionFragment}))
        return texts.remoteUnreachableError();
    return texts.genericError();
}

}  // namespace wendlemark
