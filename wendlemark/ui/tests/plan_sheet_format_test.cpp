/*
 * Pins the texts of the plan sheet: the summary line of a plan, the warning shown before a run
 * that deletes a lot, and the look of a ledger line for each kind of operation. The helpers build
 * lists of operations, which go into a SyncPlan together with the file count of the target, and
 * the format functions turn that plan into texts in the language of the catalogue passed in. The
 * order of the operations matters, because the delete lines follow it.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <string>
#include <vector>

#include "l10n/app_localizations_de.h"
#include "l10n/app_localizations_en.h"
#include "ui/format/plan_sheet_texts.h"

namespace wendlemark {
namespace {

SyncOp op(OpKind kind, std::string path, std::int64_t size = 0) {
    return SyncOp{kind, std::move(path), size, std::nullopt};
}

// The names count from 0, so 12 with the stem "r" gives r0.txt to r11.txt. The size stays at 0.
std::vector<SyncOp> deletes(OpKind kind, int count, const std::string& stem) {
    std::vector<SyncOp> ops;
    for (int i = 0; i < count; ++i)
        ops.push_back(op(kind, stem + std::to_string(i) + ".txt"));
    return ops;
}

// The first list is taken by value, so it can be extended and returned without touching the
// caller's. Its operations stay ahead of those of b, which the expected line order relies on.
std::vector<SyncOp> joined(std::vector<SyncOp> a, const std::vector<SyncOp>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(PlanSheetFormatTest, SummaryEndingsAndTheTotalOverEveryOperation) {
    const AppLocalizationsEn en;
    EXPECT_EQ(previewSummary(en, PlanCounts::of(SyncPlan())),
              QStringLiteral("Nothing to do. Already in sync."));

    // 250 operations: the byte total counts also the 50 the sheet does not
    // list; deletes add nothing, the conflict its size.
    std::vector<SyncOp> ops;
    for (int i = 0; i < 249; ++i)
        ops.push_back(op(OpKind::upload, "f" + std::to_string(i), 1024));
    ops.push_back(op(OpKind::deleteRemote, "gone"));
    // 249 uploads of 1024 bytes are 254976 bytes, shown as 249.0 KB, so a KB is 1024 bytes here.
    EXPECT_EQ(previewSummary(en, PlanCounts::of(SyncPlan(ops, 300))),
              QStringLiteral("249 to transfer (249.0 KB), 1 to delete."));

    // A conflict counts twice in the text: as one more transfer with its 1024 bytes, and in an
    // ending of its own.
    ops.push_back(op(OpKind::conflict, "both", 1024));
    EXPECT_EQ(
        previewSummary(en, PlanCounts::of(SyncPlan(ops, 300))),
        QStringLiteral("250 to transfer (250.0 KB), 1 to delete, 1 conflict to copy-and-review."));
    // A conflict of size 0 still raises the transfers to 251 but leaves the total at 250.0 KB, and
    // the second one switches the ending to its plural.
    ops.push_back(op(OpKind::conflict, "again", 0));
    EXPECT_EQ(
        previewSummary(en, PlanCounts::of(SyncPlan(ops, 300))),
        QStringLiteral("251 to transfer (250.0 KB), 1 to delete, 2 conflicts to copy-and-review."));
}

TEST(PlanSheetFormatTest, TheThreeDeleteCases) {
    const AppLocalizationsEn en;
    const QString name = QStringLiteral("Photos");
    struct Row {
        const char* situation;
        std::vector<SyncOp> ops;
        const char* headline;
        const char* keep;
        const char* firstLine;
    };
    // The target count of 40 shows up only in the headline for remote deletes. The lines name a
    // side only when the plan deletes on both, as "local: " does in the last row.
    const Row rows[] = {
        {"remote deletes only", deletes(OpKind::deleteRemote, 12, "r"),
         "This run would delete 12 of 40 files on the destination", "Keep remote files",
         "\u2212 r0.txt"},
        {"local deletes only", deletes(OpKind::deleteLocal, 11, "l"),
         "This run would delete 11 of the files in this folder", "Keep local files",
         "\u2212 l0.txt"},
        {"both sides",
         joined(deletes(OpKind::deleteLocal, 5, "a"), deletes(OpKind::deleteRemote, 7, "b")),
         "This run would delete 5 files here and 7 in the bucket", "Keep everything",
         "\u2212 local: a0.txt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.situation);
        const AttentionTexts texts = attentionTexts(en, SyncPlan(row.ops, 40), name);
        // The row texts are narrow literals with characters outside ASCII, such as the minus sign,
        // so they are decoded as UTF-8 before comparing.
        EXPECT_EQ(texts.headline, QString::fromUtf8(row.headline));
        EXPECT_TRUE(texts.body.contains(QStringLiteral("\"Photos\""))) << texts.body.toStdString();
        EXPECT_TRUE(texts.body.endsWith(QStringLiteral("Nothing has been changed yet.")));
        EXPECT_EQ(texts.keepLabel, QString::fromUtf8(row.keep));
        EXPECT_EQ(texts.lines.split(u'\n').first(), QString::fromUtf8(row.firstLine));
    }
}

TEST(PlanSheetFormatTest, TheDeleteActionCountsBothSides) {
    // 5 local and 7 remote deletes make the 12 of the button. Six lines are listed, the five local
    // ones and b0.txt, which leaves 12 - 6 = 6 for the closing line.
    const SyncPlan plan(
        joined(deletes(OpKind::deleteLocal, 5, "a"), deletes(OpKind::deleteRemote, 7, "b")), 40);
    EXPECT_EQ(attentionTexts(AppLocalizationsEn(), plan, "x").deleteLabel,
              QStringLiteral("Delete 12 files"));
    EXPECT_EQ(attentionTexts(AppLocalizationsDe(), plan, "x").deleteLabel,
              QStringLiteral("12 Dateien löschen"));
    // The mixed lines: all local deletes first here, in plan order.
    EXPECT_EQ(attentionTexts(AppLocalizationsEn(), plan, "x").lines,
              QStringLiteral("\u2212 local: a0.txt\n\u2212 local: a1.txt\n\u2212 local: a2.txt\n"
                             "\u2212 local: a3.txt\n\u2212 local: a4.txt\n\u2212 remote: b0.txt\n"
                             "… and 6 more"));
}

TEST(PlanSheetFormatTest, SixDeleteLinesThenHowManyMore) {
    const AppLocalizationsEn en;
    // Transfers in the plan are not delete lines.
    std::vector<SyncOp> six =
        joined({op(OpKind::upload, "new.txt", 5)}, deletes(OpKind::deleteRemote, 6, "r"));
    // Exactly six deletes fill the list without a closing line, and the upload ahead of them takes
    // none of the six places.
    const QStringList sixLines = attentionTexts(en, SyncPlan(six, 40), "x").lines.split(u'\n');
    ASSERT_EQ(sixLines.size(), 6);
    EXPECT_EQ(sixLines.last(), QStringLiteral("\u2212 r5.txt"));

    const QStringList sevenLines =
        attentionTexts(en, SyncPlan(deletes(OpKind::deleteRemote, 7, "r"), 40), "x")
            .lines.split(u'\n');
    // Must hold before the indexing below, which would read past the end of a shorter list.
    ASSERT_EQ(sevenLines.size(), 7);
    EXPECT_EQ(sevenLines[5], QStringLiteral("\u2212 r5.txt"));
    // 7 deletes less the 6 listed leave 1, so the closing line appears as soon as one path does
    // not fit.
    EXPECT_EQ(sevenLines[6], QStringLiteral("… and 1 more"));
}

TEST(PlanSheetFormatTest, LedgerMarks) {
    struct Row {
        OpKind kind;
        const char* mark;
        const char* markRole;
        const char* pathRole;
        bool showsSize;
    };
    const Row rows[] = {
        {OpKind::upload, "\u2191", "accent", "ink", true},
        {OpKind::download, "\u2193", "accent", "ink", true},
        // The warning triangle is an icon, not a text mark.
        {OpKind::conflict, "", "warning", "ink", true},
        {OpKind::deleteRemote, "\u2715", "danger", "inkMuted", false},
        {OpKind::deleteLocal, "\u2715", "danger", "inkMuted", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(toName(row.kind)));
        const LedgerLook look = ledgerLook(row.kind);
        EXPECT_EQ(look.mark, QString::fromUtf8(row.mark));
        EXPECT_EQ(look.markRole, QString::fromUtf8(row.markRole));
        EXPECT_EQ(look.pathRole, QString::fromUtf8(row.pathRole));
        EXPECT_EQ(look.showsSize, row.showsSize);
    }
}

}  // namespace
}  // namespace wendlemark
