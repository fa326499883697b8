/*
 * Picks localized phrases for one pairing or for all runtimes and joins the parts with a middle
 * dot. A pause outranks the schedule kind, and of the three kinds only interval goes on to build a
 * longer text. Both functions pass their waits to relativeTimeUntil with the caller's nowMs, so
 * texts built from one clock reading agree.
 */
#include "ui/format/schedule_texts.h"

#include <QStringList>

#include "ui/format/times.h"

namespace wendlemark {
namespace {

constexpr std::int64_t kDefaultIntervalMinutes = 60;

}  // namespace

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
    // The runtime may be null or hold no next run, and the interval then stands alone. A next run
    // already past still reads as one minute.
    if (runtime != nullptr && runtime->nextRunAtMs)
        text += QStringLiteral(" · ") +
                texts.nextIn(relativeTimeUntil(*runtime->nextRunAtMs, texts, nowMs));
    return text;
}

std::optional<QString> nextRunLine(const std::map<std::string, ScheduleRuntime>& runtimes,
                                   const AppLocalizations& texts, std::int64_t nowMs) {
    std::int64_t watching = 0;
    std::optional<std::int64_t> earliest;
    for (const auto& [pairingId, runtime] : runtimes) {
        if (runtime.watching)
            ++watching;
        // Independent of the watching check, so one runtime can add to both parts of the line.
        if (runtime.nextRunAtMs && (!earliest || *runtime.nextRunAtMs < *earliest))
            earliest = runtime.nextRunAtMs;
    }
    QStringList parts;
    if (earliest)
        parts << texts.nextScheduledRunIn(relativeTimeUntil(*earliest, texts, nowMs));
    if (watching > 0)
        parts << texts.watchingFolders(watching);
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(" · "));
}

}  // namespace wendlemark
