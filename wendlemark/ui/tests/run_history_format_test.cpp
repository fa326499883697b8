#include "ui/format/run_history_format.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "l10n/app_localizations_de.h"
#include "l10n/app_localizations_en.h"
#include "ui/format/activity_days.h"

namespace wendlemark {
namespace {

TEST(RunHistoryFormatTest, BytesInUnitsOf1024) {
    struct Row {
        std::int64_t bytes;
        const char* text;
    };
    const Row rows[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        // A tie rounds away from zero (printf's %.1f would give 1.2).
        {1280, "1.3 KB"},
        // Just under the limit the fixed-point text reaches the next divisor.
        {1'048'575, "1024.0 KB"},
        {1'048'576, "1.0 MB"},
        {1'073'741'824, "1.00 GB"},
        // 1.125 GiB: a tie at two decimals.
        {1'207'959'552, "1.13 GB"},
        {-5, "-5 B"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bytes);
        EXPECT_EQ(fmtBytes(row.bytes).toStdString(), row.text);
    }
}

TEST(RunHistoryFormatTest, TookIsEmptyForZeroAndOtherwiseTenthsOfSeconds) {
    EXPECT_EQ(tookText(0), QString());
    EXPECT_EQ(tookText(1234), QStringLiteral("1.2 s"));
    EXPECT_EQ(tookText(1250), QStringLiteral("1.3 s"));
    EXPECT_EQ(tookText(59'960), QStringLiteral("60.0 s"));
}

// Local time under a fixed zone: Europe/Berlin's rule as a POSIX TZ value
// (the zone database need not be installed).
class BerlinTime : public ::testing::Test {
protected:
    void SetUp() override {
        const char* previous = std::getenv("TZ");
        hadZone_ = previous != nullptr;
        saved_ = hadZone_ ? previous : "";
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
    }
    void TearDown() override {
        if (hadZone_)
            setenv("TZ", saved_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool hadZone_ = false;
    std::string saved_;
};

TEST_F(BerlinTime, StampAndTimeOfDayAreLocal) {
    // 22:59 UTC is 23:59 in Berlin, still the 31st of January there.
    const auto lastMinute =
        QDateTime(QDate(2025, 1, 31), QTime(22, 59), Qt::UTC).toMSecsSinceEpoch();
    EXPECT_EQ(stamp(lastMinute), QStringLiteral("01-31 23:59"));
    EXPECT_EQ(hhmm(lastMinute), QStringLiteral("23:59"));
    const auto morning = QDateTime(QDate(2024, 3, 5), QTime(8, 7), Qt::UTC).toMSecsSinceEpoch();
    EXPECT_EQ(stamp(morning), QStringLiteral("03-05 09:07"));
    EXPECT_EQ(hhmm(morning), QStringLiteral("09:07"));
}

TEST(RunHistoryFormatTest, OnlyTheWholeResolutionNoteIsLocalized) {
    const AppLocalizationsEn en;
    const AppLocalizationsDe de;
    struct Row {
        const char* note;
        const char* english;
        const char* german;
    };
    const Row rows[] = {
        {"resolved 1 conflict", "resolved 1 conflict", "1 Konflikt gelöst"},
        {"resolved 2 conflicts", "resolved 2 conflicts", "2 Konflikte gelöst"},
        // The singular form is matched by the pattern, not by the count.
        {"resolved 2 conflict", "resolved 2 conflicts", "2 Konflikte gelöst"},
        {"Resolved 2 conflicts", "Resolved 2 conflicts", "Resolved 2 conflicts"},
        {"resolved 2 conflicts today", "resolved 2 conflicts today", "resolved 2 conflicts today"},
        {"resolved two conflicts", "resolved two conflicts", "resolved two conflicts"},
        // A note already in another language stays as stored.
        {"2 Konflikte gelöst", "2 Konflikte gelöst", "2 Konflikte gelöst"},
        {"resolved 99999999999999999999999 conflicts", "resolved 99999999999999999999999 conflicts",
         "resolved 99999999999999999999999 conflicts"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        const QString note = QString::fromUtf8(row.note);
        EXPECT_EQ(localizedNote(en, note), QString::fromUtf8(row.english));
        EXPECT_EQ(localizedNote(de, note), QString::fromUtf8(row.german));
    }
}

TEST(RunHistoryFormatTest, DetailReadsTheCountsThenTheFirstNoteAndFailure) {
    const AppLocalizationsEn en;
    SyncReport report;
    report.filesTransferred = 3;
    report.filesDeleted = 1;
    EXPECT_EQ(runDetail(en, report), QStringLiteral("3 transferred · 1 deleted"));

    report.notes = {"resolved 2 conflicts", "second note"};
    report.failures = {{"a.txt", "Exception: first failure"}, {"b.txt", "second failure"}};
    EXPECT_EQ(runDetail(en, report),
              QStringLiteral("3 transferred · 1 deleted · resolved 2 conflicts · first failure"));

    // The record of a conflict resolution.
    SyncReport resolution;
    resolution.notes = {"resolved 1 conflict"};
    EXPECT_EQ(runDetail(en, resolution),
              QStringLiteral("0 transferred · 0 deleted · resolved 1 conflict"));
    EXPECT_EQ(runDetail(AppLocalizationsDe(), resolution),
              QStringLiteral("0 übertragen · 0 gelöscht · 1 Konflikt gelöst"));
}

TEST(RunHistoryFormatTest, ARunStoppedAtTheDeleteGuardSaysWhatItWouldHaveDeleted) {
    // Its record carries the plan's delete count (16), but nothing was
    // deleted: the detail never reads it as deleted files.
    const AppLocalizationsEn en;
    const struct {
        const char* situation;
        std::vector<std::string> notes;
        const char* english;
        const char* german;
    } rows[] = {
        {"remote deletes of a push",
         {"would delete 0 local and 16 remote of 20 files"},
         "0 transferred · This run would delete 16 of 20 files on the destination",
         "0 übertragen · Dieser Lauf würde 16 von 20 Dateien am Ziel löschen"},
        {"local deletes of a pull",
         {"would delete 16 local and 0 remote of 18 files"},
         "0 transferred · This run would delete 16 of the files in this folder",
         "0 übertragen · Dieser Lauf würde 16 der Dateien in diesem Ordner löschen"},
        {"both sides of a two-way run",
         {"would delete 4 local and 12 remote of 30 files"},
         "0 transferred · This run would delete 4 files here and 12 in the bucket",
         "0 übertragen · Dieser Lauf würde hier 4 Dateien und im Bucket 12 löschen"},
        {"a record of before the note", {}, "0 transferred", "0 übertragen"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.situation);
        SyncReport report;
        report.status = SyncStatus::attention;
        report.filesDeleted = 16;
        report.notes = row.notes;
        EXPECT_EQ(runDetail(en, report), QString::fromUtf8(row.english));
        EXPECT_EQ(runDetail(AppLocalizationsDe(), report), QString::fromUtf8(row.german));
        EXPECT_EQ(activityDetail(report, en), QString::fromUtf8(row.english));
        report.durationMs = 1500;
        EXPECT_EQ(activityDetail(report, en), QString::fromUtf8(row.english) + " · 1.5 s");
    }
}

TEST(RunHistoryFormatTest, StatusLabels) {
    const AppLocalizationsEn en;
    EXPECT_EQ(statusLabel(en, SyncStatus::ok), QStringLiteral("Completed"));
    EXPECT_EQ(statusLabel(en, SyncStatus::partial), QStringLiteral("Partial"));
    EXPECT_EQ(statusLabel(en, SyncStatus::attention), QStringLiteral("Needs attention"));
    EXPECT_EQ(statusLabel(en, SyncStatus::failed), QStringLiteral("Failed"));
}

TEST(RunHistoryFormatTest, ReportFromTheBridgesMap) {
    const QVariantMap map{
        {"pairingId", "p1"},
        {"startedAtMs", 1'709'629'620'000.0},
        {"durationMs", 1234.0},
        {"filesTransferred", 4.0},
        {"filesDeleted", 2.0},
        {"status", "partial"},
        {"failures", QVariantList{QVariantMap{{"relPath", "x"}, {"message", "disk full"}}}},
        {"notes", QVariantList{"n"}},
    };
    const SyncReport report = syncReportFromMap(map);
    EXPECT_EQ(report.startedAtMs, 1'709'629'620'000);
    EXPECT_EQ(report.durationMs, 1234);
    EXPECT_EQ(report.status, SyncStatus::partial);
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(report.failures[0].message, "disk full");
    EXPECT_EQ(report.notes, std::vector<std::string>{"n"});
    // What QML hands over for a missing or odd number.
    EXPECT_EQ(syncReportFromMap({{"startedAtMs", std::nan("")}}).startedAtMs, 0);
    EXPECT_EQ(wholeOrZero(1e300), std::int64_t{1} << 53);
    EXPECT_EQ(wholeOrZero(-1e300), -(std::int64_t{1} << 53));
    // An unknown status is not a failure to show.
    EXPECT_EQ(syncReportFromMap({{"status", "odd"}}).status, SyncStatus::ok);
}

}  // namespace
}  // namespace wendlemark
