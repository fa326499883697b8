#include "ui/format/times.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <QDateTime>
#include <ctime>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace wendlemark {

namespace {

constexpr std::int64_t kTimesMinuteMs = 60'000;
constexpr std::int64_t kTimesHourMs = 3'600'000;
constexpr std::int64_t kTimesDayMs = 86'400'000;
constexpr std::int64_t kJustNowBelowMs = 90'000;

// The C library's local time rather than QDateTime's: it has a value for
// every 64-bit time, where QDateTime gives up near the ends of the range.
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

QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// timeMs - nowMs, saturated instead of overflowing.
std::int64_t saturatedDifference(std::int64_t timeMs, std::int64_t nowMs) {
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(timeMs, nowMs, &difference))
        return timeMs < nowMs ? std::numeric_limits<std::int64_t>::min()
                              : std::numeric_limits<std::int64_t>::max();
    return difference;
}

// value / unit to the nearest whole number, halves up; value >= 0.
std::int64_t roundedQuotient(std::int64_t value, std::int64_t unit) {
    const std::int64_t quotient = value / unit;
    return value % unit >= unit - unit / 2 ? quotient + 1 : quotient;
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

QString localDateLabel(std::int64_t ms) {
    const std::tm local = localTm(ms);
    return QString::number(local.tm_year + 1900) + u'-' + twoDigits(local.tm_mon + 1) + u'-' +
           twoDigits(local.tm_mday);
}

QString clockText(std::int64_t ms) {
    const std::tm local = localTm(ms);
    return twoDigits(local.tm_hour) + u':' + twoDigits(local.tm_min);
}

QString stamp(std::int64_t ms) {
    const std::tm local = localTm(ms);
    return twoDigits(local.tm_mon + 1) + u'-' + twoDigits(local.tm_mday) + u' ' +
           twoDigits(local.tm_hour) + u':' + twoDigits(local.tm_min);
}

QString monthDayText(std::string_view languageCode, QDate date) {
    return dateFormats().format(languageCode, "MMMd", date);
}

QString yearMonthDayText(std::string_view languageCode, QDate date) {
    return dateFormats().format(languageCode, "yMMMd", date);
}

QString relativeTimeUntil(std::int64_t timeMs, const AppLocalizations& texts, std::int64_t nowMs) {
    const std::int64_t differenceMs = saturatedDifference(timeMs, nowMs);
    // Rounded up; a division of a negative number already rounds towards it.
    const std::int64_t minutes =
        differenceMs > 0 ? (differenceMs - 1) / kTimesMinuteMs + 1 : differenceMs / kTimesMinuteMs;
    if (minutes <= 1)
        return texts.minutesShort(1);
    if (minutes < 60)
        return texts.minutesShort(minutes);
    return texts.hoursShort(minutes / 60 + (minutes % 60 >= 30 ? 1 : 0));
}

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
    if (ageMs < kTimesHourMs)
        return texts.minutesShort(roundedQuotient(ageMs, kTimesMinuteMs));
    if (ageMs < kTimesDayMs)
        return texts.hoursShort(roundedQuotient(ageMs, kTimesHourMs));
    return texts.daysShort(roundedQuotient(ageMs, kTimesDayMs));
}

QString syncAgeText(std::int64_t timeMs, const AppLocalizations& texts, std::int64_t nowMs) {
    const QString age = relativeSyncAge(timeMs, texts, nowMs);
    return age == texts.justNow() ? age : texts.timeAgo(age);
}

}  // namespace wendlemark
