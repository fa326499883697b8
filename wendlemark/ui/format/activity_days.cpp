#include "ui/format/activity_days.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <QDateTime>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "ui/format/durations.h"
#include "ui/format/plan_sheet_format.h"

namespace wendlemark {

namespace {

std::tm localTm(std::int64_t ms) {
    // Floor division: a time before the epoch belongs to the second before.
    std::int64_t seconds = ms / 1000;
    if (ms % 1000 < 0)
        --seconds;
    const auto t = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

// One formatter per language and skeleton: building ICU's pattern generator
// costs far more than formatting a date.
class DateFormats {
public:
    QString format(std::string_view languageCode, const char* skeleton, QDate date) {
        const std::lock_guard lock(mutex_);
        const std::string key = std::string(languageCode) + '|' + skeleton;
        auto it = formats_.find(key);
        if (it == formats_.end())
            it = formats_.emplace(key, create(languageCode, skeleton)).first;
        if (!it->second)
            return date.toString(Qt::ISODate);
        // Noon in GMT on that date, formatted in GMT: the date is already
        // local, and the formatter must not move it again.
        const auto noon =
            static_cast<UDate>(QDateTime(date, QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
        icu::UnicodeString text;
        it->second->format(noon, text);
        return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
    }

private:
    static std::unique_ptr<icu::SimpleDateFormat> create(std::string_view languageCode,
                                                         const char* skeleton) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale locale(std::string(languageCode).c_str());
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(locale, status));
        if (U_FAILURE(status))
            return nullptr;
        const icu::UnicodeString pattern =
            generator->getBestPattern(icu::UnicodeString(skeleton), status);
        if (U_FAILURE(status))
            return nullptr;
        auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
        if (U_FAILURE(status))
            return nullptr;
        format->adoptTimeZone(icu::TimeZone::createTimeZone("GMT"));
        return format;
    }

    std::mutex mutex_;
    std::map<std::string, std::unique_ptr<icu::SimpleDateFormat>, std::less<>> formats_;
};

DateFormats& dateFormats() {
    static DateFormats formats;
    return formats;
}

}  // namespace

QDate localDateOf(std::int64_t ms) {
    const std::tm local = localTm(ms);
    return QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

QString clockText(std::int64_t ms) {
    const std::tm local = localTm(ms);
    return QStringLiteral("%1:%2")
        .arg(local.tm_hour, 2, 10, QLatin1Char('0'))
        .arg(local.tm_min, 2, 10, QLatin1Char('0'));
}

QString monthDayText(std::string_view languageCode, QDate date) {
    return dateFormats().format(languageCode, "MMMd", date);
}

QString yearMonthDayText(std::string_view languageCode, QDate date) {
    return dateFormats().format(languageCode, "yMMMd", date);
}

QString activityDayHeading(QDate date, QDate today, const AppLocalizations& catalogue) {
    const std::string_view language = catalogue.languageCode();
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
        auto [it, added] = groupOfDate.try_emplace(date, groups.size());
        if (added)
            groups.push_back(DayGroup{date, activityDayHeading(date, today, catalogue), {}});
        groups[it->second].rows.push_back(i);
    }
    return groups;
}

QString activityStatusLabel(std::string_view status, const AppLocalizations& catalogue) {
    if (status == "ok")
        return catalogue.completedStatus();
    if (status == "partial")
        return catalogue.partialStatus();
    if (status == "attention")
        return catalogue.needsAttentionStatus();
    if (status == "failed")
        return catalogue.failedStatus();
    return catalogue.unknownStatus();
}

QString activityStatusRole(std::string_view status) {
    if (status == "ok")
        return QStringLiteral("successTone");
    if (status == "partial" || status == "attention")
        return QStringLiteral("warning");
    if (status == "failed")
        return QStringLiteral("danger");
    return QStringLiteral("inkMuted");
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
