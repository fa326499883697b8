/*
 * Checks how activity records are gathered into bands by calendar day and how a record's detail
 * line is worded. Start times are written as Berlin wall-clock texts, turned into epoch
 * milliseconds and grouped relative to a given "now", never the machine's clock. The fixture swaps
 * the process's time zone around each test that groups days, so such tests must not run side by
 * side in one process.
 */
#include "ui/format/activity_days.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "l10n/app_localizations_lookup.h"

namespace wendlemark {
namespace {

// Runs its tests in Berlin's time zone, whatever the machine's.
class ActivityDaysTest : public ::testing::Test {
protected:
    // The zone is process-wide state, so the old one is kept first. Without tzset() the C library
    // could go on using the zone it had read before.
    void SetUp() override {
        if (const char* tz = std::getenv("TZ"))
            saved_ = tz;
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }
    // A TZ that was not set is removed again, not set to an empty text, which would mean something
    // else to the C library.
    void TearDown() override {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    // A Berlin wall-clock time ("2024-03-05T10:00").
    static std::int64_t berlin(const char* text) {
        // The text carries no offset and is first read as local time. setTimeZone then keeps the
        // clock reading and fixes its zone, so "2024-03-05T10:00" becomes 09:00 UTC.
        QDateTime t = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
        t.setTimeZone(QTimeZone("Europe/Berlin"));
        return t.toMSecsSinceEpoch();
    }

    // Groups the starts and keeps just the headings, in band order.
    static std::vector<QString> headings(const std::vector<std::int64_t>& starts, std::int64_t now,
                                         const char* language = "en") {
        std::vector<QString> out;
        for (const DayGroup& g : groupActivityByDay(starts, now, lookupAppLocalizations(language)))
            out.push_back(g.heading);
        return out;
    }

private:
    // Empty when TZ was not set at all, which differs from a TZ set to "".
    std::optional<std::string> saved_;
};

TEST_F(ActivityDaysTest, HeadingsCountCalendarDays) {
    struct Case {
        const char* now;
        std::vector<const char*> starts;
        std::vector<QString> expected;
    };
    // Dividing elapsed time by 24 hours would fail here. From 2024-03-30T23:50 to 2024-04-01T00:30
    // only 23 h 40 min pass, though the dates are two days apart; from 2024-10-27T00:10 to
    // 2024-10-28T23:30 it is 48 h 20 min, though they are one day apart.
    const Case cases[] = {
        // A minute either side of midnight: two days.
        {"2024-03-05T10:00",
         {"2024-03-05T00:01", "2024-03-04T23:59"},
         {"Today · Mar 5", "Yesterday · Mar 4"}},
        // The day after the 23-hour day of March 31: less than 24 hours
        // back is still two calendar days back.
        {"2024-04-01T00:30",
         {"2024-03-31T00:10", "2024-03-30T23:50"},
         {"Yesterday · Mar 31", "Mar 30"}},
        // The day after the 25-hour day of October 27: more than 48 hours
        // back is still yesterday.
        {"2024-10-28T23:30",
         {"2024-10-28T00:05", "2024-10-27T00:10", "2024-10-26T23:55"},
         {"Today · Oct 28", "Yesterday · Oct 27", "Oct 26"}},
        // A start after today (a clock put back) carries its date alone.
        {"2024-03-05T10:00", {"2024-03-06T09:00", "2024-03-05T09:00"}, {"Mar 6", "Today · Mar 5"}},
        // Last year's March 5 is a band of its own, with its year.
        {"2024-03-05T10:00",
         {"2024-03-05T09:00", "2023-03-05T09:00"},
         {"Today · Mar 5", "Mar 5, 2023"}},
    };
    for (const Case& c : cases) {
        std::vector<std::int64_t> starts;
        for (const char* s : c.starts)
            starts.push_back(berlin(s));
        EXPECT_EQ(headings(starts, berlin(c.now)), c.expected) << c.now << " " << c.starts[0];
    }
}

// `rows` holds positions in the list of starts, not times. March 4 of 2023 has the same day and
// month as the band before it and must still get its own, so the year is part of what makes a day.
TEST_F(ActivityDaysTest, RecordsOfOneDayShareTheirBandInListOrder) {
    const std::vector<std::int64_t> starts = {
        berlin("2024-03-05T09:00"), berlin("2024-03-04T18:00"), berlin("2024-03-04T08:00"),
        berlin("2023-03-04T08:00")};
    const auto groups =
        groupActivityByDay(starts, berlin("2024-03-05T10:00"), lookupAppLocalizations("en"));
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].rows, (std::vector<std::size_t>{0}));
    EXPECT_EQ(groups[1].rows, (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(groups[2].rows, (std::vector<std::size_t>{3}));
    EXPECT_EQ(groups[2].heading, QStringLiteral("Mar 4, 2023"));
}

// The instants and the zone stay the same and only the catalogue changes, which alters both the
// word for the day and the form of the date.
TEST_F(ActivityDaysTest, HeadingsFollowTheInterfaceLanguage) {
    const std::vector<std::int64_t> starts = {berlin("2024-03-05T09:00"),
                                              berlin("2024-03-04T09:00")};
    const std::int64_t now = berlin("2024-03-05T10:00");
    EXPECT_EQ(headings(starts, now, "de"),
              (std::vector<QString>{"Heute · 5. März", "Gestern · 4. März"}));
    EXPECT_EQ(headings(starts, now, "ja"),
              (std::vector<QString>{QString::fromUtf8("今日 · 3月5日"),
                                    QString::fromUtf8("昨日 · 3月4日")}));
}

// Needs no fixture, as no time of day is involved. A new report has no duration, and then the
// separator before it goes too.
TEST(ActivityTextsTest, DetailOmitsAMissingDuration) {
    const AppLocalizations catalogue = lookupAppLocalizations("en");
    SyncReport report;
    report.filesTransferred = 12;
    report.filesDeleted = 3;
    EXPECT_EQ(activityDetail(report, catalogue), QStringLiteral("12 transferred · 3 deleted"));
    report.durationMs = 1234;
    // 1234 ms are shown in seconds with one decimal: 1.2 s.
    EXPECT_EQ(activityDetail(report, catalogue),
              QStringLiteral("12 transferred · 3 deleted · 1.2 s"));
    // The last argument leaves the duration out even though the report has one.
    EXPECT_EQ(activityDetail(report, catalogue, false),
              QStringLiteral("12 transferred · 3 deleted"));
}

}  // namespace
}  // namespace wendlemark
