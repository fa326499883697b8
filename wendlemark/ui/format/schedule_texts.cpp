#include "ui/format/schedule_texts.h"

#include <QStringList>
#include <limits>

namespace wendlemark {
namespace {

constexpr std::int64_t kMinuteMs = 60'000;
constexpr std::int64_t kDefaultIntervalMinutes = 60;

// timeMs - nowMs, saturated instead of overflowing.
std::int64_t saturatedDifference(std::int64_t timeMs, std::int64_t nowMs) {
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(timeMs, nowMs, &difference))
        return timeMs < nowMs ? std::numeric_limits<std::int64_t>::min()
                              : std::numeric_limits<std::int64_t>::max();
    return difference;
}

}  // namespace

QString relativeMinutes(std::int64_t timeMs, const AppLocalizations& texts, std::int64_t nowMs) {
    const std::int64_t differenceMs = saturatedDifference(timeMs, nowMs);
    // Rounded up; a division of a negative number already rounds towards it.
    const std::int64_t minutes =
        differenceMs > 0 ? (differenceMs - 1) / kMinuteMs + 1 : differenceMs / kMinuteMs;
    if (minutes <= 1)
        return texts.minutesShort(1);
    if (minutes < 60)
        return texts.minutesShort(minutes);
    return texts.hoursShort(minutes / 60 + (minutes % 60 >= 30 ? 1 : 0));
}

QString desktopScheduleText(const Pairing& pairing, const ScheduleRuntime* runtime,
                            const AppLocalizations& texts, std::int64_t nowMs) {
    if (pairing.paused)
        return texts.pausedStatus();
    switch (pairing.scheduleKind) {
        case ScheduleKind::onChange:
            return texts.onChangeSchedule();
        case ScheduleKind::manual:
            return texts.manualSchedule();
        case ScheduleKind::interval:
            break;
    }
    QString text =
        texts.intervalSchedule(pairing.intervalMinutes.value_or(kDefaultIntervalMinutes));
    if (runtime != nullptr && runtime->nextRunAtMs)
        text += QStringLiteral(" · ") +
                texts.nextIn(relativeMinutes(*runtime->nextRunAtMs, texts, nowMs));
    return text;
}

std::optional<QString> nextRunLine(const std::map<std::string, ScheduleRuntime>& runtimes,
                                   const AppLocalizations& texts, std::int64_t nowMs) {
    std::int64_t watching = 0;
    std::optional<std::int64_t> earliest;
    for (const auto& [pairingId, runtime] : runtimes) {
        if (runtime.watching)
            ++watching;
        if (runtime.nextRunAtMs && (!earliest || *runtime.nextRunAtMs < *earliest))
            earliest = runtime.nextRunAtMs;
    }
    QStringList parts;
    if (earliest)
        parts << texts.nextScheduledRunIn(relativeMinutes(*earliest, texts, nowMs));
    if (watching > 0)
        parts << texts.watchingFolders(watching);
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(" · "));
}

}  // namespace wendlemark
