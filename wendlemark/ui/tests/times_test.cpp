#include "ui/format/times.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

#include "l10n/app_localizations_lookup.h"
#include "tests/qt_printers.h"

namespace wendlemark {
namespace {

constexpr std::int64_t kNow = 1'700'000'000'000;
constexpr std::int64_t kMinute = 60'000;
constexpr std::int64_t kJsLimit = std::int64_t{1} << 53;

// The process's time zone set to a POSIX TZ rule for a scope (rules, so
// that the zone database need not be installed).
class ScopedZone {
public:
    explicit ScopedZone(const char* rule) {
        if (const char* previous = std::getenv("TZ"))
            saved_ = previous;
        setenv("TZ", rule, 1);
        tzset();
    }
    ~ScopedZone() {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ScopedZone(const ScopedZone&) = delete;
    ScopedZone& operator=(const ScopedZone&) = delete;

private:
    std::optional<std::string> saved_;
};

// Europe/Berlin's rule.
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";

std::int64_t utc(int year, int month, int day, int hour, int minute) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC).toMSecsSinceEpoch();
}

TEST(TimesTest, ClockAndStampAreLocal) {
    const ScopedZone zone(kBerlin);
    const struct {
        std::int64_t ms;
        const char* stamp;
        const char* clock;
    } cases[] = {
        // 22:59 UTC is 23:59 in Berlin, still the 31st of January there.
        {utc(2025, 1, 31, 22, 59), "01-31 23:59", "23:59"},
        {utc(2024, 3, 5, 8, 7), "03-05 09:07", "09:07"},
        {utc(2024, 3, 5, 8, 5), "03-05 09:05", "09:05"},
        {utc(2024, 3, 31, 1, 0), "03-31 03:00", "03:00"},  // summer time
        {utc(2024, 3, 5, 22, 59), "03-05 23:59", "23:59"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(stamp(c.ms), QString::fromLatin1(c.stamp));
        EXPECT_EQ(clockText(c.ms), QString::fromLatin1(c.clock));
    }
}

TEST(TimesTest, TheDateOfARuleBoundIsLocalAndRoundsDown) {
    const struct {
        const char* zone;
        std::int64_t ms;
        const char* date;
    } cases[] = {
        {"UTC0", -1, "1969-12-31"},  // before 1970 the second before, not the one after
        {"UTC0", 0, "1970-01-01"},
        {"UTC0", 86'399'999, "1970-01-01"},
        {kBerlin, utc(2024, 3, 30, 22, 59), "2024-03-30"},
        {kBerlin, utc(2024, 3, 30, 23, 0), "2024-03-31"},  // local midnight
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.ms));
        const ScopedZone zone(c.zone);
        EXPECT_EQ(localDateLabel(c.ms), QString::fromLatin1(c.date));
    }
}

// The clock and the stamp read the C library's local time; they must give
// what Qt's local time gives wherever a screen can ask for one (QML hands
// over whole numbers within ±2^53), in zones with half-hour offsets and
// summer times too.
TEST(TimesTest, ClockAndStampAgreeWithQtsLocalTimeAtTheEdges) {
    const char* const zones[] = {
        "UTC0",
        kBerlin,
        "NST3:30NDT,M3.2.0,M11.1.0",             // St. John's: half an hour off
        "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0",  // Lord Howe: half-hour summer time
        "IST-5:30",
    };
    const std::int64_t edges[] = {
        0,
        1,
        -1,
        -999,
        -1000,
        -1001,
        59'999,
        60'000,
        -60'000,
        -60'001,
        utc(2024, 3, 31, 0, 59),  // Berlin's clocks go forward at 01:00 UTC
        utc(2024, 3, 31, 1, 0),
        utc(2024, 10, 27, 0, 59),  // and back at 01:00 UTC
        utc(2024, 10, 27, 1, 0),
        utc(2024, 2, 29, 23, 59),
        std::int64_t{2'147'483'647} * 1000,  // the last second of a 32-bit time_t
        std::int64_t{2'147'483'648} * 1000,
        utc(1900, 1, 1, 0, 0),
        utc(9999, 12, 31, 23, 59),
        kJsLimit,
        -kJsLimit,
    };
    for (const char* rule : zones) {
        const ScopedZone zone(rule);
        for (const std::int64_t ms : edges) {
            SCOPED_TRACE(std::string(rule) + " " + std::to_string(ms));
            const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
            EXPECT_EQ(clockText(ms), local.toString(QStringLiteral("HH:mm")));
            EXPECT_EQ(stamp(ms), local.toString(QStringLiteral("MM-dd HH:mm")));
        }
    }
    // Beyond them QDateTime has no text; the clock still has one.
    const ScopedZone zone(kBerlin);
    EXPECT_FALSE(clockText(std::numeric_limits<std::int64_t>::max()).isEmpty());
    EXPECT_FALSE(clockText(std::numeric_limits<std::int64_t>::min()).isEmpty());
}

TEST(TimesTest, TheWaitForARunRoundsUpThenToHours) {
    const struct {
        std::int64_t offsetMs;
        const char* expected;
    } cases[] = {
        {-5 * kMinute, "1m"},  // already past
        {30'000, "1m"},
        {kMinute, "1m"},
        {kMinute + 1, "2m"},
        {59 * kMinute, "59m"},
        {59 * kMinute + 30'000, "1h"},
        {89 * kMinute, "1h"},
        {90 * kMinute, "2h"},
    };
    const AppLocalizations texts = lookupAppLocalizations("en");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offsetMs);
        EXPECT_EQ(relativeTimeUntil(kNow + c.offsetMs, texts, kNow), QString::fromUtf8(c.expected));
    }
    // Far ends of the clock saturate instead of overflowing.
    EXPECT_EQ(relativeTimeUntil(std::numeric_limits<std::int64_t>::min(), texts, kNow),
              QStringLiteral("1m"));
}

TEST(TimesTest, TheAgeOfALastSyncAtEachBoundaryRoundsHalvesUp) {
    const AppLocalizations en = lookupAppLocalizations("en");
    const struct {
        std::int64_t ageMs;
        const char* text;
    } cases[] = {
        {-5'000, "just now"},  // in the future
        {0, "just now"},      {89'999, "just now"}, {90'000, "2m"},
        {3'569'999, "59m"},   {3'570'000, "60m"},   {3'599'999, "60m"},
        {3'600'000, "1h"},    {5'399'999, "1h"},    {5'400'000, "2h"},
        {86'399'999, "24h"},  {86'400'000, "1d"},   {129'600'000, "2d"},  // 36 hours
    };
    for (const auto& c : cases) {
        EXPECT_EQ(relativeSyncAge(kNow - c.ageMs, en, kNow), QString::fromUtf8(c.text)) << c.ageMs;
    }
    const std::int64_t min = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(relativeSyncAge(min, en, kNow), en.daysShort(106'751'991'167)) << "no overflow";
    EXPECT_EQ(relativeSyncAge(kNow - 90'000, lookupAppLocalizations("de"), kNow),
              lookupAppLocalizations("de").minutesShort(2));
}

TEST(TimesTest, TheAgeOfALastSyncIsTakenAtTheNowPassedIn) {
    const AppLocalizations en = lookupAppLocalizations("en");
    EXPECT_EQ(relativeSyncAge(1'700'000'000'000 - 90'000, en, 1'700'000'000'000), "2m");
}

}  // namespace
}  // namespace wendlemark
