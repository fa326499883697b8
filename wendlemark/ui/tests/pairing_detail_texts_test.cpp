// The detail page's status text, mode and controls: one row per situation.
#include "ui/format/pairing_detail_texts.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVariantMap>
#include <string>

#include "l10n/app_localizations_lookup.h"
#include "ui/bridge/detail/detail_texts.h"

namespace wendlemark {
namespace {

const AppLocalizations kEnglish = lookupAppLocalizations("en");

// One situation with the text and the two switches it must give. The controls that are the same in
// each row are checked in the loop instead.
struct StatusCase {
    const char* situation;
    DetailStatusFacts facts;
    std::string status;
    bool reviewMode;
    bool syncNowEnabled;
};

// The last report comes before the counts here so that most rows can leave the counts out, but the
// struct takes done and total first. Both counts have the same type, so swapping them would
// compile and show "10 of 3".
DetailStatusFacts facts(bool paused, std::int64_t conflicts, PairingStatusKind kind,
                        std::optional<SyncStatus> last = std::nullopt, std::int64_t done = 0,
                        std::int64_t total = 0) {
    return {paused, conflicts, kind, done, total, last};
}

constexpr auto kIdle = PairingStatusKind::idle;

TEST(PairingDetailTextsTest, StatusModeAndSyncNowFollowTheFirstRuleThatApplies) {
    // The rows fix the order of the rules: paused, then two or more conflicts, then the running
    // state, then the last report. Paused decides only the text, so three conflicts still give
    // review mode. A single conflict changes nothing, which is why the error row with one conflict
    // still reads "Last run failed". Attention as the current state reads "Needs review", but as
    // the last report "Needs attention".
    const StatusCase cases[] = {
        {"no conflict, last run completed", facts(false, 0, kIdle, SyncStatus::ok), "Completed",
         false, true},
        {"one conflict stays in normal mode", facts(false, 1, kIdle, SyncStatus::partial),
         "Partial", false, true},
        {"two conflicts put it in review", facts(false, 2, kIdle, SyncStatus::ok),
         "Needs attention", true, false},
        {"paused wins over review", facts(true, 3, kIdle, SyncStatus::ok), "Paused", true, false},
        {"review wins over syncing",
         facts(false, 2, PairingStatusKind::syncing, std::nullopt, 3, 10), "Needs attention", true,
         false},
        {"syncing 3 of 10", facts(false, 0, PairingStatusKind::syncing, std::nullopt, 3, 10),
         "Syncing 3 of 10", false, false},
        {"stopped at the delete guard", facts(false, 0, PairingStatusKind::attention),
         "Needs review", false, true},
        {"error", facts(false, 1, PairingStatusKind::error), "Last run failed", false, true},
        {"never synced", facts(false, 0, kIdle), "Never synced", false, true},
        {"last run failed as a report", facts(false, 0, kIdle, SyncStatus::failed), "Failed", false,
         true},
        {"last run stopped for attention", facts(false, 0, kIdle, SyncStatus::attention),
         "Needs attention", false, true},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.situation);
        EXPECT_EQ(detailStatusText(c.facts, kEnglish).toStdString(), c.status);
        // Of the kind, only syncing is passed on. Attention and error arrive as false, which
        // leaves Sync now usable after a stopped or failed run.
        const DetailControls desktop =
            detailControls(c.facts.paused, c.facts.kind == PairingStatusKind::syncing,
                           c.facts.openConflicts, false, true);
        EXPECT_EQ(desktop.reviewMode, c.reviewMode);
        EXPECT_EQ(desktop.syncNowEnabled, c.syncNowEnabled);
        EXPECT_TRUE(desktop.pauseShown && desktop.pauseEnabled) << "pause is always usable";
        EXPECT_TRUE(desktop.syncNowShown && desktop.menuShown);
        // The footer belongs to the compact layout, and these calls ask for the wide one.
        EXPECT_FALSE(desktop.footerShown);
    }
}

TEST(PairingDetailTextsTest, TheCompactReviewHasNoPauseSyncNowMenuOrFooter) {
    // Review starts at two conflicts. The same call with one conflict, below, gives the normal
    // compact page with its footer.
    const DetailControls review = detailControls(false, false, 2, true, true);
    EXPECT_FALSE(review.pauseShown || review.syncNowShown || review.menuShown ||
                 review.footerShown);
    const DetailControls normal = detailControls(false, false, 1, true, true);
    EXPECT_TRUE(normal.pauseShown && normal.syncNowShown && normal.menuShown &&
                normal.footerShown && normal.syncNowEnabled);
    // With no conflicts, being paused or syncing is each enough on its own to switch Sync now off.
    EXPECT_FALSE(detailControls(true, false, 0, true, true).syncNowEnabled);
    EXPECT_FALSE(detailControls(false, true, 0, true, true).syncNowEnabled);
}

TEST(PairingDetailTextsTest, APairingGoneFromTheListActsNoMore) {
    for (bool compact : {false, true}) {
        // The last argument says whether the pairing is still in the list. When it is false the
        // controls are disabled in both layouts, though nothing else stands in their way.
        const DetailControls gone = detailControls(false, false, 0, compact, false);
        EXPECT_FALSE(gone.pauseEnabled || gone.syncNowEnabled || gone.factsEnabled) << compact;
    }
}

TEST(PairingDetailTextsTest, RemoteAndDirectionTexts) {
    // An empty prefix adds no slash after the name.
    EXPECT_EQ(detailRemoteText(QStringLiteral("Team drive"), {}, kEnglish), "Team drive");
    EXPECT_EQ(
        detailRemoteText(QStringLiteral("Team drive"), QStringLiteral("photos/2024"), kEnglish),
        "Team drive/photos/2024");
    // Without a name the prefix is dropped too, so no path appears under an unknown remote.
    EXPECT_EQ(detailRemoteText(std::nullopt, QStringLiteral("photos"), kEnglish), "the remote");

    struct Direction {
        const char* text;
        const char* label;
        const char* arrow;
    };
    // The last two rows are no known direction: an unknown word and an empty string both fall back
    // to two way.
    for (const Direction& d :
         {Direction{"push", "Push", "→"}, Direction{"pull", "Pull", "←"},
          Direction{"twoWay", "Two way", "⇄"}, Direction{"sideways", "Two way", "⇄"},
          Direction{"", "Two way", "⇄"}}) {
        EXPECT_EQ(detailDirectionLabel(d.text, kEnglish).toStdString(), d.label) << d.text;
        EXPECT_EQ(detailDirectionArrow(d.text).toStdString(), d.arrow) << d.text;
    }
}

TEST(PairingDetailTextsTest, DescribeLineReadsTheFileNowAndOnlyInsideTheFolder) {
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    QDir(dir.path()).mkpath("docs");
    QFile file(dir.filePath("docs/a.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 1536 bytes are 1.5 times 1024, shown as "1.5 KB".
    file.write(QByteArray(1536, 'x'));
    file.close();
    // The string has no offset, so Qt reads it as local time, and the expected 09:07 holds in any
    // time zone of the test machine.
    const QDateTime at = QDateTime::fromString("2024-03-05T09:07:00", Qt::ISODate);
    // setFileTime() needs an open file. The write is closed first so that flushing it cannot move
    // the time again, and ReadWrite keeps the 1536 bytes.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(at, QFileDevice::FileModificationTime));
    file.close();

    EXPECT_EQ(describeLine(root, "docs/a.txt", kEnglish).toStdString(), "1.5 KB · 09:07");
    EXPECT_EQ(describeLine(root, "docs/gone.txt", kEnglish).toStdString(), "missing");
    EXPECT_EQ(describeLine(root, "docs", kEnglish).toStdString(), "missing") << "a folder";
    // This path leads back to the existing file, but it leaves the given folder on the way, and
    // that is enough to refuse it.
    EXPECT_EQ(describeLine(root + "/docs", "../docs/a.txt", kEnglish).toStdString(), "missing");
    // The target exists and lies inside the folder, so it is the link itself that is not followed.
    QFile::link(dir.filePath("docs/a.txt"), dir.filePath("link.txt"));
    EXPECT_EQ(describeLine(root, "link.txt", kEnglish).toStdString(), "missing");
    // The call that gave size and time at the start now finds nothing, so the file is looked up on
    // each call.
    QFile::remove(dir.filePath("docs/a.txt"));
    EXPECT_EQ(describeLine(root, "docs/a.txt", kEnglish).toStdString(), "missing")
        << "nothing is cached";
}

TEST(PairingDetailTextsTest, TheBridgesStatusValueGivesTheSameFacts) {
    const PairingStatusValue syncing(StatusSyncing{3, 10, std::nullopt, 0, 0});
    // statusFacts() unpacks the status variant into the flat facts used above: 3 and 10 become
    // done and total.
    const DetailStatusFacts s = DetailTexts::statusFacts(false, 0, syncing.status());
    EXPECT_EQ(s.kind, PairingStatusKind::syncing);
    EXPECT_EQ(s.done, 3);
    EXPECT_EQ(s.total, 10);

    SyncReport partial;
    partial.status = SyncStatus::partial;
    const PairingStatusValue idle(StatusIdle{partial});
    EXPECT_EQ(DetailTexts::statusFacts(false, 0, idle.status()).lastReport, SyncStatus::partial);
    // Idle without a report leaves lastReport empty, which the status text shows as never synced.
    const PairingStatusValue never(StatusIdle{});
    EXPECT_EQ(DetailTexts::statusFacts(false, 0, never.status()).lastReport, std::nullopt);

    // The texts come from a function and not from a fixed object.
    DetailTexts texts([] { return lookupAppLocalizations("de"); });
    EXPECT_EQ(texts.statusText(false, 0, PairingStatusValue(StatusError{"x"})),
              lookupAppLocalizations("de").lastRunFailedStatus());
    // Neither paused nor in conflict, so only the syncing status can switch Sync now off here.
    EXPECT_EQ(texts.controls(false, syncing, 0, false, true).syncNowEnabled, false);
}

}  // namespace
}  // namespace wendlemark
