// The texts of the activity section: day headings in local calendar days
// and the run's counts. Its clock times and dates are those of times.h, its
// status labels those of status_labels.h.
#pragma once

#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "l10n/app_localizations.h"
#include "model/sync_report.h"
#include "services/sync/attention_note.h"

namespace wendlemark {

// The heading of a day's runs: "Today · <date>", "Yesterday · <date>" or
// the date alone (with its year when that is not today's year).
QString activityDayHeading(QDate date, QDate today, const AppLocalizations& catalogue);

// Records under one heading, by their index in the list that was grouped.
struct DayGroup {
    QDate date;
    QString heading;
    std::vector<std::size_t> rows;
};

// Groups start times (newest first) by local calendar date, headed "Today ·
// <date>", "Yesterday · <date>" or the date alone (with its year when that is
// not this year's), in the order the dates first occur. Days are counted as
// calendar days, so a 23- or 25-hour day between counts as one.
std::vector<DayGroup> groupActivityByDay(std::span<const std::int64_t> startedAtMs,
                                         std::int64_t nowMs, const AppLocalizations& catalogue);

// "12 transferred · 3 deleted".
QString activityCounts(std::int64_t filesTransferred, std::int64_t filesDeleted,
                       const AppLocalizations& catalogue);
// A run stopped at the delete guard deleted nothing: "0 transferred", then
// what it would have deleted when its record says so (the delete
// confirmation's headline).
QString attentionCounts(std::int64_t filesTransferred,
                        const std::optional<GuardedDeletes>& wouldDelete,
                        const AppLocalizations& catalogue);
// What a record says its run would have deleted; none unless it is an
// attention record with the note.
std::optional<GuardedDeletes> wouldDeleteOf(const SyncReport& report);
// The counts (attentionCounts for an attention record), then " · " and the
// duration when there is one and `withDuration` is set.
QString activityDetail(const SyncReport& report, const AppLocalizations& catalogue,
                       bool withDuration = true);

}  // namespace wendlemark
