/*
 * Tests the texts that describe finished runs, in English and German. A SyncReport goes through
 * runDetail, which joins the counts, the first note and the first failure, and activityDetail adds
 * the duration to that. Notes are stored in English and translated for display only when they
 * match a known pattern as a whole. Reports can also come from a map as QML passes it, with its
 * numbers as doubles, and odd input there has to end in usable values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "l10n/app_localizations_de.h"
#include "l10n/app_localizations_en.h"
#include "ui/format/activity_days.h"
#include "ui/format/run_history_texts.h"

namespace wendlemark {
namespace {

TEST(RunHistoryFormatTest, OnlyTheWholeResolutionNoteIsLocalized) {
    const AppLocalizationsEn en;
    const AppLocalizationsDe de;
    struct Row {
        const char* note;
        const char* english;
        const char* german;
    };
    // A row whose note does not match comes back unchanged in both languages: a capital letter,
    // extra words or a number written out are enough for that. The long run of nines matches in
    // form but fits no 64-bit integer, so it too stays as stored.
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
    // With no note and no failure the text ends after the two counts, without a trailing
    // separator.
    EXPECT_EQ(runDetail(en, report), QStringLiteral("3 transferred · 1 deleted"));

    report.notes = {"resolved 2 conflicts", "second note"};
    report.failures = {{"a.txt", "Exception: first failure"}, {"b.txt", "second failure"}};
    // Only the first note and the first failure are shown, and the leading "Exception: " is
    // dropped from the failure.
    EXPECT_EQ(runDetail(en, report),
              QStringLiteral("3 transferred · 1 deleted · resolved 2 conflicts · first failure"));

    // The record of a conflict resolution.
    SyncReport resolution;
    resolution.notes = {"resolved 1 conflict"};
    // Both counts are written even when they are 0, so the note always has something before it.
    EXPECT_EQ(runDetail(en, resolution),
              QStringLiteral("0 transferred · 0 deleted · resolved 1 conflict"));
    EXPECT_EQ(runDetail(AppLocalizationsDe(), resolution),
              QStringLiteral("0 übertragen · 0 gelöscht · 1 Konflikt gelöst"));
}

TEST(RunHistoryFormatTest, ARunStoppedAtTheDeleteGuardSaysWhatItWouldHaveDeleted) {
    // Its record carries the plan's delete count (16), but nothing was
    // deleted: the detail never reads it as deleted files.
    const AppLocalizationsEn en;
    // In the rows with a note its two numbers add up to the 16 of filesDeleted, as 4 + 12 do for
    // the two-way run. Which of them is 0 chooses the sentence, and the total of files appears
    // only when the deletes are all remote.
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
        // This status is what turns the deleted count into a sentence about what would have
        // happened. Without a note to take the numbers from, the deletes are left out altogether.
        report.status = SyncStatus::attention;
        report.filesDeleted = 16;
        report.notes = row.notes;
        EXPECT_EQ(runDetail(en, report), QString::fromUtf8(row.english));
        EXPECT_EQ(runDetail(AppLocalizationsDe(), report), QString::fromUtf8(row.german));
        // The duration is still 0 here and is left out. Set to 1500 ms below, it is added as 1.5
        // s.
        EXPECT_EQ(activityDetail(report, en), QString::fromUtf8(row.english));
        report.durationMs = 1500;
        EXPECT_EQ(activityDetail(report, en), QString::fromUtf8(row.english) + " · 1.5 s");
    }
}

TEST(RunHistoryFormatTest, ReportFromTheBridgesMap) {
    // The numbers are doubles, as JavaScript has them, and must come back as whole numbers.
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
    // Guards the access to the first failure below.
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(report.failures[0].message, "disk full");
    EXPECT_EQ(report.notes, std::vector<std::string>{"n"});
    // What QML hands over for a missing or odd number.
    EXPECT_EQ(syncReportFromMap({{"startedAtMs", std::nan("")}}).startedAtMs, 0);
    // Converting a double this large to a 64-bit integer is undefined in C++, so it is clamped
    // first. The limit is 2^53 on both sides, up to which a double holds every whole number.
    EXPECT_EQ(wholeOrZero(1e300), std::int64_t{1} << 53);
    EXPECT_EQ(wholeOrZero(-1e300), -(std::int64_t{1} << 53));
    // An unknown status is not a failure to show.
    EXPECT_EQ(syncReportFromMap({{"status", "odd"}}).status, SyncStatus::ok);
}

}  // namespace
}  // namespace wendlemark
