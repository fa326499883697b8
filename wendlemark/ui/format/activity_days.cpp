/*
 * Turns run start times and sync reports into day headings, groups of rows and count lines. Each
 * instant is first converted to a local date, and all comparing and grouping is done on dates. The
 * detail line chooses between two count texts by the report's status, and the attention text takes
 * its delete figures from the report's first note. Nothing is kept between calls: the current time
 * and the catalogue come in as arguments.
 */
#include "ui/format/activity_days.h"

#include <map>

#include "ui/format/durations.h"
#include "ui/format/plan_sheet_texts.h"
#include "ui/format/times.h"

namespace wendlemark {

QString activityDayHeading(QDate date, QDate today, const AppLocalizations& catalogue) {
    const std::string_view language = catalogue.languageCode();
    // Positive for past days. A run dated tomorrow gives -1, matches neither special case and gets
    // a plain date.
    const qint64 daysAgo = date.daysTo(today);
    if (daysAgo == 0)
        return catalogue.todayWithDate(monthDayText(language, date));
    if (daysAgo == 1)
        return catalogue.yesterdayWithDate(monthDayText(language, date));
    if (date.year() == today.year())
        return monthDayText(language, date);
    return yearMonthDayText(language, date);
}

std::vector<DayGroup> groupActivityByDay(std::span<const std::int64_t> startedAtMs,
                                         std::int64_t nowMs, const AppLocalizations& catalogue) {
    const QDate today = localDateOf(nowMs);
    std::vector<DayGroup> groups;
    std::map<QDate, std::size_t> groupOfDate;
    for (std::size_t i = 0; i < startedAtMs.size(); ++i) {
        const QDate date = localDateOf(startedAtMs[i]);
        // Stores the index the new group is about to get, so the push_back has to follow before
        // anything else is added; a known date keeps its entry. Dates A, A, B give rows {0, 1} and
        // {2}. Indexes stay valid when the vector grows, where pointers would not.
        auto [it, added] = groupOfDate.try_emplace(date, groups.size());
        if (added)
            groups.push_back(DayGroup{date, activityDayHeading(date, today, catalogue), {}});
        groups[it->second].rows.push_back(i);
    }
    return groups;
}

QString activityCounts(std::int64_t filesTransferred, std::int64_t filesDeleted,
                       const AppLocalizations& catalogue) {
    return catalogue.transferredCount(filesTransferred) + QStringLiteral(" · ") +
           catalogue.deletedCount(filesDeleted);
}

QString attentionCounts(std::int64_t filesTransferred,
                        const std::optional<GuardedDeletes>& wouldDelete,
                        const AppLocalizations& catalogue) {
    QString text = catalogue.transferredCount(filesTransferred);
    if (wouldDelete)
        text += QStringLiteral(" · ") + deleteHeadline(catalogue, *wouldDelete);
    return text;
}

std::optional<GuardedDeletes> wouldDeleteOf(const SyncReport& report) {
    // The emptiness test has to come before front(), which is undefined on an empty list.
    if (report.status != SyncStatus::attention || report.notes.empty())
        return std::nullopt;
    return parseAttentionNote(report.notes.front());
}

QString activityDetail(const SyncReport& report, const AppLocalizations& catalogue,
                       bool withDuration) {
    QString text = report.status == SyncStatus::attention
                       ? attentionCounts(report.filesTransferred, wouldDeleteOf(report), catalogue)
                       : activityCounts(report.filesTransferred, report.filesDeleted, catalogue);
    if (withDuration && report.durationMs > 0)
        text += QStringLiteral(" · ") + secondsText(report.durationMs);
    return text;
}

}  // namespace wendlemark
