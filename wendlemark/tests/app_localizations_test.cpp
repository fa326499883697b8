/*
 * Checks the translated messages at several levels: the plural category of a number, the choice of
 * a plural form, the texts of the compiled catalogues, and the lookup of a catalogue by locale.
 * Two helpers build CatalogueTables in memory and run them through the normal composing code: one
 * makes a single plural message from chosen forms, the other rewrites a compiled catalogue so that
 * its messages answer with their own source text. Both keep the storage that their tables point
 * into, so that storage has to outlive every use of the tables. The expectations for plurals are
 * matched to the shared sample counts by position.
 */
#include <gtest/gtest.h>

#include <QMetaMethod>
#include <QMetaObject>
#include <QMetaProperty>
#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "l10n/app_localizations_de.h"
#include "l10n/app_localizations_en.h"
#include "l10n/app_localizations_fr.h"
#include "l10n/app_localizations_ja.h"
#include "l10n/app_localizations_ko.h"
#include "l10n/app_localizations_lookup.h"
#include "l10n/app_localizations_pl.h"
#include "l10n/app_localizations_ru.h"
#include "l10n/app_localizations_zh.h"
#include "l10n/message_composition.h"
#include "l10n/plural_category.h"
#include "qt_printers.h"
#include "state/l10n_cell.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

// Each number separates rules that the others would leave alike: 21 is one in Russian but many in
// Polish, 22 is few in both, 11 is many although it ends in 1, and 1000000 is many in French and
// Portuguese. Expected lists are read by index, so a count added here needs an entry at the same
// place in every row that loops over kCounts.
constexpr std::int64_t kCounts[] = {0, 1, 2, 5, 11, 21, 22, 1000000};

// The names serve as more than failure output: HandBuiltPlural puts them in its message text and
// WrittenTables in front of each form, so changing one changes the expected strings of those
// tests.
const char* categoryName(PluralCategory c) {
    switch (c) {
        case PluralCategory::zero:
            return "zero";
        case PluralCategory::one:
            return "one";
        case PluralCategory::two:
            return "two";
        case PluralCategory::few:
            return "few";
        case PluralCategory::many:
            return "many";
        case PluralCategory::other:
            return "other";
    }
    // Reached only by a value outside the enumerators; the switch has no default label, which lets
    // a compiler warn when a new category is not handled.
    return "?";
}

// Tests the bare category, before any exact match of 0 or 1. That is why 0 is "other" in English
// and "many" in Polish here, while a message with a zero form still shows that form for 0.
TEST(PluralCategoryTest, FollowsTheCldrRulesOfEachLanguage) {
    struct Row {
        const char* language;
        std::vector<const char*> categories;  // for kCounts, in order
    };
    const Row rows[] = {
        {"en", {"other", "one", "other", "other", "other", "other", "other", "other"}},
        {"fr", {"one", "one", "other", "other", "other", "other", "other", "many"}},
        {"pt", {"one", "one", "other", "other", "other", "other", "other", "many"}},
        {"pl", {"many", "one", "few", "many", "many", "many", "few", "many"}},
        {"ru", {"many", "one", "few", "many", "many", "one", "few", "many"}},
        {"ja", {"other", "other", "other", "other", "other", "other", "other", "other"}},
    };
    for (const Row& row : rows) {
        for (std::size_t i = 0; i < std::size(kCounts); ++i) {
            EXPECT_STREQ(categoryName(pluralCategoryOf(row.language, kCounts[i])),
                         row.categories[i])
                << row.language << " " << kCounts[i];
        }
    }
}

// A one-message catalogue built by hand: "{1, plural, <forms>}", each form
// "<name> {1}" except an exact-0 zero form, which shows no count.
class HandBuiltPlural {
public:
    // Lays out the forms one after another and the plural piece last. For {zero, one, other} the
    // text is "noneone other ", the pieces are "none", "one ", argument, "other ", argument,
    // plural, and the forms start at pieces 0, 1 and 3 with lengths 1, 2 and 2. The layout then
    // names piece 5 alone, so the form pieces are reached only through the plural.
    HandBuiltPlural(std::string language, std::vector<PluralCategory> categories)
        : language_(std::move(language)) {
        for (PluralCategory c : categories) {
            // The trailing space separates the name from the count that follows it; "none" has no
            // count and so no space.
            const std::u16string name =
                c == PluralCategory::zero ? u"none" : toU16(categoryName(c)) + u" ";
            // Taken before the append, so that it is the position where this name starts.
            const std::uint32_t offset = static_cast<std::uint32_t>(text_.size());
            text_ += name;
            // Taken before this form's pieces are added; the difference from the later size gives
            // the form's length, 1 for zero and 2 for the others.
            const auto firstPiece = static_cast<std::uint16_t>(pieces_.size());
            pieces_.push_back(
                {PieceKind::literal, 0, 0, 0, {offset, static_cast<std::uint32_t>(name.size())}});
            // Argument numbers count from 0 in the tables, so this is the placeholder written as
            // {1}.
            if (c != PluralCategory::zero)
                pieces_.push_back({PieceKind::argument, 0, 0, 0, {0, 0}});
            forms_.push_back(
                {c, firstPiece, static_cast<std::uint16_t>(pieces_.size() - firstPiece)});
        }
        // The plural starts at form 0 and spans all of them, choosing by argument 0, the same
        // number that the forms print.
        pieces_.push_back(
            {PieceKind::plural, 0, 0, static_cast<std::uint16_t>(forms_.size()), {0, 0}});
        layouts_.push_back({static_cast<std::uint16_t>(pieces_.size() - 1), 1, language_});
        // Has to come after the last append: text_.data() and the views of the vectors would be
        // left dangling if the storage grew afterwards.
        tables_ = {language_, {0, 0}, text_.data(), {}, layouts_, pieces_, forms_};
    }

    // Message 0 is the only one, and n serves both to select the form and as the number shown.
    QString compose(std::int64_t n) const {
        const MessageArg args[] = {MessageArg(n)};
        return composeMessage(tables_, 0, args);
    }

private:
    // Widens byte by byte, which is right only for ASCII; the category names are all ASCII.
    static std::u16string toU16(const char* s) {
        return std::u16string(s, s + std::char_traits<char>::length(s));
    }

    // The members from here to layouts_ own what tables_ refers to. A copied or moved object would
    // carry tables_ that still point into the source, so the tests construct the object in place.
    std::string language_;
    std::u16string text_;
    std::vector<MessagePiece> pieces_;
    std::vector<PluralForm> forms_;
    std::vector<MessageLayout> layouts_;
    CatalogueTables tables_{};
};

// Covers the three steps of the choice through real composing. With Russian {zero, one, few, many,
// other}, 0 takes the exact zero form, 21 takes "one" by category, and with only {one, other} the
// number 2 is few, finds no such form and reads "other 2".
TEST(PluralSelectionTest, ExactZeroAndOneWinThenTheCategoryThenOther) {
    using C = PluralCategory;
    struct Row {
        const char* language;
        std::vector<C> forms;
        std::vector<const char*> expected;  // for kCounts
    };
    const Row rows[] = {
        // Every form present: exact 0 and 1 first, then the category.
        {"en",
         {C::zero, C::one, C::other},
         {"none", "one 1", "other 2", "other 5", "other 11", "other 21", "other 22",
          "other 1000000"}},
        {"ru",
         {C::zero, C::one, C::few, C::many, C::other},
         {"none", "one 1", "few 2", "many 5", "many 11", "one 21", "few 22", "many 1000000"}},
        {"pl",
         {C::zero, C::one, C::few, C::many, C::other},
         {"none", "one 1", "few 2", "many 5", "many 11", "many 21", "few 22", "many 1000000"}},
        {"ja",
         {C::zero, C::other},
         {"none", "other 1", "other 2", "other 5", "other 11", "other 21", "other 22",
          "other 1000000"}},
        // Without a zero form, 0 falls in French and Portuguese one, which
        // shows the count; whole millions are many.
        {"fr",
         {C::one, C::many, C::other},
         {"one 0", "one 1", "other 2", "other 5", "other 11", "other 21", "other 22",
          "many 1000000"}},
        {"pt",
         {C::one, C::many, C::other},
         {"one 0", "one 1", "other 2", "other 5", "other 11", "other 21", "other 22",
          "many 1000000"}},
        // A category without a form falls back to other.
        {"ru",
         {C::one, C::other},
         {"other 0", "one 1", "other 2", "other 5", "other 11", "one 21", "other 22",
          "other 1000000"}},
        {"fr",
         {C::one, C::other},
         {"one 0", "one 1", "other 2", "other 5", "other 11", "other 21", "other 22",
          "other 1000000"}},
    };
    for (const Row& row : rows) {
        // Named and kept for the whole inner loop, because composing reads the tables that live
        // inside it.
        const HandBuiltPlural message(row.language, row.forms);
        for (std::size_t i = 0; i < std::size(kCounts); ++i) {
            EXPECT_EQ(message.compose(kCounts[i]).toStdString(), row.expected[i])
                << row.language << " " << kCounts[i];
        }
    }
}

// The tables of a catalogue, rewritten so that every message answers with its
// text as written, placeholders and all: "…" for a message without a plural,
// else each form in turn as the whole message reads with it, zero "…"; one
// "…"; … in the order zero, one, two, few, many, other. Forms that no whole
// number reaches (Polish and Russian other) can be read too.
struct WrittenTables {
    // Converts the lists in their compiled order, one entry for one entry, so an index into the
    // plain texts or the messages still selects the same message after the rewrite.
    explicit WrittenTables(const CatalogueTables& compiled) {
        // Appends a text to the shared buffer and returns its place as offset and length. Offsets
        // stay valid when the buffer reallocates, which pointers would not.
        const auto add = [this](const QString& written) {
            const TextRef ref{static_cast<std::uint32_t>(text.size()),
                              static_cast<std::uint32_t>(written.size())};
            text.append(reinterpret_cast<const char16_t*>(written.utf16()),
                        static_cast<std::size_t>(written.size()));
            return ref;
        };
        const TextRef localeName = add(catalogueText(compiled, compiled.localeName));
        // Plain texts get the same quotes as composed messages without a plural, so both kinds
        // compare in one format.
        for (const TextRef& ref : compiled.plainTexts)
            plainTexts.push_back(add('"' + catalogueText(compiled, ref) + '"'));
        for (const MessageLayout& layout : compiled.messages) {
            // Only the pieces at the top level of the message; the pieces inside plural forms lie
            // elsewhere in the list and are reached through the form entries.
            const auto top = compiled.pieces.subspan(layout.firstPiece, layout.pieceCount);
            const auto plural = std::find_if(top.begin(), top.end(), [](const MessagePiece& p) {
                return p.kind == PieceKind::plural;
            });
            QString written;
            if (plural == top.end()) {
                written = '"' + writtenPieces(compiled, top) + '"';
            } else {
                // Copied because the compiled tables are const and the forms are about to be
                // sorted.
                std::vector<PluralForm> forms(
                    compiled.forms.begin() + plural->first,
                    compiled.forms.begin() + plural->first + plural->count);
                // Sorts by enumerator value, so the written order zero, one, two, few, many, other
                // depends on the order in which PluralCategory declares them.
                std::sort(forms.begin(), forms.end(), [](const PluralForm& a, const PluralForm& b) {
                    return a.category < b.category;
                });
                for (const PluralForm& form : forms) {
                    if (!written.isEmpty())
                        written += QStringLiteral("; ");
                    // Repeats the text before and after the plural around every form, to give
                    // whole sentences. Top pieces "{1}: ", plural, "." with the forms "{2} file"
                    // and "{2} files" become: one "{1}: {2} file."; other "{1}: {2} files."
                    written +=
                        QString::fromUtf8(categoryName(form.category)) + QStringLiteral(" \"") +
                        writtenPieces(compiled, {top.begin(), plural}) +
                        writtenPieces(compiled,
                                      compiled.pieces.subspan(form.firstPiece, form.pieceCount)) +
                        writtenPieces(compiled, {plural + 1, top.end()}) + '"';
                }
            }
            const auto first = static_cast<std::uint16_t>(pieces.size());
            pieces.push_back({PieceKind::literal, 0, 0, 0, add(written)});
            // The message is now a single literal, so composing it returns the written text
            // whatever arguments the caller passes.
            messages.push_back({first, 1, compiled.languageCode});
        }
        // Built last, once text and the vectors have stopped growing. The list of forms is empty
        // because no plural piece is left to refer to one.
        tables = {compiled.languageCode, localeName, text.data(), plainTexts, messages, pieces, {}};
    }

    // Turns pieces back into source notation. Argument numbers start at 0 in the tables and at 1
    // in the text, so argument 0 is written "{1}". A plural piece would be written as a
    // placeholder too, so callers pass ranges without it.
    static QString writtenPieces(const CatalogueTables& compiled,
                                 std::span<const MessagePiece> pieces) {
        QString out;
        for (const MessagePiece& piece : pieces) {
            if (piece.kind == PieceKind::literal)
                out += catalogueText(compiled, piece.text);
            else
                out += QStringLiteral("{%1}").arg(piece.argument + 1);
        }
        return out;
    }

    // This buffer and the three vectors below back the views in tables and must not change after
    // construction.
    std::u16string text;
    std::vector<TextRef> plainTexts;
    std::vector<MessagePiece> pieces;
    std::vector<MessageLayout> messages;
    CatalogueTables tables{};
};

// The order of the bases matters: bases are constructed in the order listed, so WrittenTables has
// filled its tables before AppLocalizations receives them. Swapping the two would hand over tables
// that are not built yet.
class WrittenCatalogue : private WrittenTables, public AppLocalizations {
public:
    explicit WrittenCatalogue(const CatalogueTables& compiled)
        : WrittenTables(compiled), AppLocalizations(WrittenTables::tables) {}
    // A copy would have its own buffers but tables that still point into those of the source.
    WrittenCatalogue(const WrittenCatalogue&) = delete;
    WrittenCatalogue& operator=(const WrittenCatalogue&) = delete;
};

// Compares the wording of single catalogues form by form, including forms that no count can
// select. The counts and texts passed to the messages do not show in the result, since each
// rewritten message is one literal.
TEST(AppLocalizationsTest, TellingTranslationsAsWritten) {
    using Message = std::function<QString(const AppLocalizations&)>;
    const QString x;
    struct Row {
        const CatalogueTables& tables;
        Message message;
        const char* written;
    };
    // The use of the placeholder in "one" is part of what is checked: Polish may write a fixed "1"
    // because only 1 is in that category, but Russian has to write {1}, since 21 and 31 take the
    // same form.
    const Row rows[] = {
        {kAppLocalizationsPlTables, [](const AppLocalizations& c) { return c.pairingCount(0); },
         R"(zero "Brak powiązań"; one "1 powiązanie"; few "{1} powiązania"; many "{1} powiązań"; other "{1} powiązań")"},
        {kAppLocalizationsRuTables, [](const AppLocalizations& c) { return c.pairingCount(0); },
         R"(zero "Нет привязок"; one "{1} привязка"; few "{1} привязки"; many "{1} привязок"; other "{1} привязок")"},
        {kAppLocalizationsRuTables,
         [&x](const AppLocalizations& c) { return c.syncTransferredFilesBody(x, 0); },
         R"(one "«{1}»: передан {2} файл."; few "«{1}»: передано {2} файла."; many "«{1}»: передано {2} файлов."; other "«{1}»: передано {2} файла.")"},
        {kAppLocalizationsRuTables,
         [](const AppLocalizations& c) { return c.runsLastThreeDays(0); },
         R"(zero "ещё не было"; other "{1} за последние три дня")"},
        {kAppLocalizationsJaTables, [](const AppLocalizations& c) { return c.pairingCount(0); },
         R"(zero "連携なし"; other "{1}件の連携")"},
        {kAppLocalizationsKoTables,
         [](const AppLocalizations& c) { return c.conflictsToReview(0); }, R"(other "검토 {1}건")"},
        {kAppLocalizationsFrTables,
         [&x](const AppLocalizations& c) { return c.syncFailureBody(x, x); }, R"("{1} : {2}")"},
        {kAppLocalizationsZhTables,
         [&x](const AppLocalizations& c) { return c.syncFailureBody(x, x); }, R"("{1}：{2}")"},
        {kAppLocalizationsDeTables,
         [&x](const AppLocalizations& c) { return c.deleteMixedBody(x); },
         R"("Das betrifft "{1}". Es wurde noch nichts geändert.")"},
        {kAppLocalizationsRuTables,
         [&x](const AppLocalizations& c) { return c.deleteMixedBody(x); },
         R"("Это привязка «{1}». Пока ничего не изменено.")"},
        {kAppLocalizationsZhTables,
         [](const AppLocalizations& c) { return c.providerWebdavSummary(); },
         R"("Nextcloud、ownCloud、Apache mod_dav、Fastmail Files")"},
    };
    for (const Row& row : rows) {
        const WrittenCatalogue catalogue(row.tables);
        EXPECT_EQ(row.message(catalogue), QString::fromUtf8(row.written))
            << row.tables.languageCode;
    }
}

// Runs the compiled catalogues as the application sees them, without rewriting, so forms,
// categories and inserted numbers are tested together.
TEST(AppLocalizationsTest, PluralMessagesOfTheCatalogues) {
    struct Row {
        AppLocalizations catalogue;
        std::vector<const char*> expected;  // pairingCount for kCounts
    };
    const Row rows[] = {
        {AppLocalizationsEn(),
         {"No pairings", "1 pairing", "2 pairings", "5 pairings", "11 pairings", "21 pairings",
          "22 pairings", "1000000 pairings"}},
        {AppLocalizationsPl(),
         {"Brak powiązań", "1 powiązanie", "2 powiązania", "5 powiązań", "11 powiązań",
          "21 powiązań", "22 powiązania", "1000000 powiązań"}},
        {AppLocalizationsRu(),
         {"Нет привязок", "1 привязка", "2 привязки", "5 привязок", "11 привязок", "21 привязка",
          "22 привязки", "1000000 привязок"}},
        {AppLocalizationsJa(),
         {"連携なし", "1件の連携", "2件の連携", "5件の連携", "11件の連携", "21件の連携",
          "22件の連携", "1000000件の連携"}},
    };
    for (const Row& row : rows) {
        for (std::size_t i = 0; i < std::size(kCounts); ++i) {
            EXPECT_EQ(row.catalogue.pairingCount(kCounts[i]), QString::fromUtf8(row.expected[i]))
                << row.catalogue.localeName().toStdString() << " " << kCounts[i];
        }
    }

    const AppLocalizations ru = AppLocalizationsRu();
    // No one form: 1 takes other, with the count.
    EXPECT_EQ(ru.runsLastThreeDays(1), QString::fromUtf8("1 за последние три дня"));
    EXPECT_EQ(ru.runsLastThreeDays(0), QString::fromUtf8("ещё не было"));
    // 21 is in the Russian one category, so the verb and the noun are singular; 3 is few and
    // changes both.
    EXPECT_EQ(ru.syncTransferredFilesBody(QStringLiteral("Фото"), 21),
              QString::fromUtf8("«Фото»: передан 21 файл."));
    EXPECT_EQ(ru.syncTransferredFilesBody(QStringLiteral("Фото"), 3),
              QString::fromUtf8("«Фото»: передано 3 файла."));
    EXPECT_EQ(AppLocalizationsKo().conflictsToReview(1), QString::fromUtf8("검토 1건"));

    const AppLocalizations en = AppLocalizationsEn();
    EXPECT_EQ(en.runsLastThreeDays(0), "none yet");
    EXPECT_EQ(en.conflictsToReview(1), "1 to review");
    EXPECT_EQ(en.accountCount(0), "0 accounts");
    // French puts 0 in the one category: the form shows the count, never "1".
    EXPECT_EQ(lookupAppLocalizations("fr").accountCount(0), "0 compte");
}

// Holds texts where spacing, quotes, punctuation or nesting are easily damaged by a rewrite of the
// catalogue.
TEST(AppLocalizationsTest, EnglishTextsWithTraps) {
    const AppLocalizations en = AppLocalizationsEn();
    const QString photos = QStringLiteral("Photos");
    // Some arguments are messages themselves, such as the counts in setupCodeSummary. The last
    // argument of previewSummary is the sentence's ending with its punctuation: "." gives "1 to
    // delete.", while previewConflicts(2) continues with a comma. The spaces at the edges of the
    // filter head and tails belong to the texts, and andMore uses the single ellipsis character
    // where the actions use three dots.
    const std::pair<QString, const char*> rows[] = {
        {en.syncTransferredFilesBody(photos, 1), "Photos transferred 1 file."},
        {en.syncTransferredFilesBody(photos, 3), "Photos transferred 3 files."},
        {en.syncFailureBody(photos, en.remoteUnreachableError()), "Photos: Remote unreachable"},
        {en.setupCodeSummary(en.accountCount(1), en.pairingCount(2), en.filterRuleCount(0)),
         "Scan this from the other device to copy 1 account, 2 pairings, and 0 filter rules."},
        {en.updateReady(QStringLiteral("2.0.1")), "Wendlemark 2.0.1 is ready to download."},
        {en.whatsNewAction(), "What's new"},
        {en.deletePairingTitle(photos), "Delete pairing 'Photos'?"},
        {en.deleteAccountTitle(QStringLiteral("NAS")), "Delete account 'NAS'?"},
        {en.deleteMixedBody(photos), "That is \"Photos\". Nothing has been changed yet."},
        {en.deleteLocalBody(photos),
         "That is most of \"Photos\". This usually means files were removed in the cloud copy. "
         "Nothing has "
         "been changed yet."},
        {en.andMore(3), "\u2026 and 3 more"},
        {en.openingSetupAction(), "Opening setup..."},
        {en.openingAction(), "Opening..."},
        {en.testingAction(), "Testing..."},
        {en.savingAction(), "Saving..."},
        {en.applyingAction(), "Applying..."},
        {en.previewSummary(3, QStringLiteral("1.2 MB"), 1, QStringLiteral(".")),
         "3 to transfer (1.2 MB), 1 to delete."},
        {en.previewSummary(3, QStringLiteral("1.2 MB"), 1, en.previewConflicts(2)),
         "3 to transfer (1.2 MB), 1 to delete, 2 conflicts to copy-and-review."},
        {en.runsInThreeDays(1, en.mostRecentFirst()),
         "1 run in the last three days \u00B7 Most recent first"},
        {en.chosenSummary(2, 5, 3), "2 of 5 chosen \u00B7 3 still open"},
        {en.conflictVersionDetails(QStringLiteral("mac"), QStringLiteral("a (conflict).txt"),
                                   QStringLiteral("2 KB"), QStringLiteral("3 KB")),
         "yours (mac) \u00B7 a (conflict).txt \u00B7 2 KB\ntheirs \u00B7 3 KB"},
        {en.filterRuleHead(en.filesTarget()), "files matching "},
        {en.filterExcludeTail(), " will not sync, in either direction."},
        {en.filterIncludeTail(), " will sync, in either direction."},
        {en.serverUrlSchemeMessage(), "Server URL must start with http:// or https://"},
        {en.helperWebdavUrl(), "For Nextcloud: https://host/remote.php/dav/files/you"},
        {en.globHelp(), "Glob, for example *.tmp, cache, or build/**"},
        {en.accountInUseError(2), "In use by 2 pairings. Delete those pairings first."},
    };
    for (const auto& [actual, expected] : rows) {
        EXPECT_EQ(actual, QString::fromUtf8(expected));
    }
}

// Replacing {1} and then {2} in separate passes would turn the first case into "100x done: x",
// because the inserted "{2}" would be taken for a placeholder. Composing from pieces never reads
// the inserted values again.
TEST(AppLocalizationsTest, ComposesInOnePassAndWritesCountsInPlainDigits) {
    const AppLocalizations en = AppLocalizationsEn();
    // An inserted value that looks like a placeholder stays as it is.
    EXPECT_EQ(en.syncFailureBody(QStringLiteral("100{2} done"), QStringLiteral("x")),
              "100{2} done: x");
    EXPECT_EQ(en.conflictVersionDetails(QStringLiteral("{4}"), QStringLiteral("{1}"),
                                        QStringLiteral("{3}"), QStringLiteral("{2}")),
              QString::fromUtf8("yours ({4}) · {1} · {3}\ntheirs · {2}"));
    // No grouping separators are added, whatever the size of the number.
    EXPECT_EQ(en.deleteFilesAction(1234567), "Delete 1234567 files");
    // A negative count keeps its sign and takes the other form.
    EXPECT_EQ(en.pairingCount(-3), "-3 pairings");
    // Values are neither trimmed nor escaped.
    EXPECT_EQ(en.pauseNamed(QStringLiteral("  a\"b  ")), "Pause   a\"b  ");
}

TEST(AppLocalizationsTest, PlainMessagesReferToConstantData) {
    const AppLocalizations en = AppLocalizationsEn();
    const QString first = en.syncAllAction();
    const QString second = AppLocalizationsEn().syncAllAction();
    EXPECT_EQ(first, "Sync all");
    // Compares addresses, not contents. Both strings are alive here, so equal pointers mean that
    // neither catalogue object made its own copy of the text.
    EXPECT_EQ(first.constData(), second.constData());
    EXPECT_EQ(en.localeName(), "en");
}

TEST(AppLocalizationsTest, ProductNamesAreTheSameInEveryLanguage) {
    for (const std::string_view code : supportedLocales) {
        const AppLocalizations catalogue = lookupAppLocalizations(code);
        // Ties each code in supportedLocales to its own catalogue; a lookup that served another
        // language in its place would fail here.
        EXPECT_EQ(catalogue.localeName().toStdString(), code);
        EXPECT_EQ(catalogue.providerGithubLabel(), "GitHub") << code;
        EXPECT_EQ(catalogue.providerSftpLabel(), "SFTP") << code;
        EXPECT_EQ(catalogue.providerWebdavLabel(), "WebDAV") << code;
    }
    EXPECT_EQ(lookupAppLocalizations("de").updateReady(QStringLiteral("2.0.1")),
              "Wendlemark 2.0.1 steht zum Download bereit.");
}

// Every message of every language, through the QML cell's members (one per
// message, typed as the message's placeholders): each count placeholder gets
// the sample count, each text placeholder a text of its own.
TEST(AppLocalizationsTest, EveryMessageOfEveryLanguageRendersWithSampleValues) {
    // Smaller than kCounts but still reaches the exact 0 and 1, few, many, the Russian one at 21
    // and the French many at 1000000.
    constexpr std::int64_t kSampleCounts[] = {0, 1, 2, 5, 21, 1000000};
    // There are as many texts as a method may have parameters, and none is contained in another,
    // so counting one in a result cannot pick up a different one.
    const std::array<QString, 4> texts = {QStringLiteral("Alpha"), QStringLiteral("Bravo"),
                                          QStringLiteral("Charlie"), QStringLiteral("Delta")};
    // A brace left in the result means that a placeholder was not filled or was misspelt in the
    // translation.
    const auto check = [](const std::string& where, const QString& text) {
        EXPECT_FALSE(text.isEmpty()) << where;
        EXPECT_FALSE(text.contains('{') || text.contains('}'))
            << where << ": " << text.toStdString();
    };
    for (const std::string_view code : supportedLocales) {
        // The cell is set to follow the system locale and is given a list with just this code,
        // which selects the language without touching the real system settings.
        const L10nCell cell(AppLocale::system,
                            [code] { return std::vector<std::string>{std::string(code)}; });
        // Stops the test if the cell chose another language, since all later checks would then be
        // about the wrong texts.
        ASSERT_EQ(cell.localeName().toStdString(), code);
        const QMetaObject& meta = L10nCell::staticMetaObject;
        int plain = 0;
        // Starting after QObject's own properties leaves out objectName, which is no message and
        // would be empty.
        for (int i = QObject::staticMetaObject.propertyCount(); i < meta.propertyCount(); ++i) {
            const QMetaProperty property = meta.property(i);
            const std::string name = property.name();
            if (name == "localeName" || name == "revision")
                continue;
            ++plain;
            check(std::string(code) + " " + name, property.read(&cell).toString());
        }
        int composed = 0;
        // methodOffset skips inherited methods, and the type check below drops signals and slots,
        // so what remains are the invokable message methods.
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
            const QMetaMethod method = meta.method(i);
            if (method.methodType() != QMetaMethod::Method)
                continue;
            ++composed;
            // args and texts have four slots; a fifth parameter would index past their ends in the
            // loop below.
            ASSERT_LE(method.parameterCount(), 4) << method.name().toStdString();
            for (const std::int64_t count : kSampleCounts) {
                // Slots left at their default have no type name, which QMetaMethod::invoke takes
                // as the end of the arguments.
                std::array<QGenericArgument, 4> args{};
                std::vector<int> textArgs;
                bool takesCount = false;
                for (int p = 0; p < method.parameterCount(); ++p) {
                    // The parameter type alone tells a count from a text. A method with two counts
                    // gets the same number for both.
                    if (method.parameterType(p) == QMetaType::LongLong) {
                        args[p] = QGenericArgument("qint64", &count);
                        takesCount = true;
                    } else {
                        ASSERT_EQ(method.parameterType(p), QMetaType::QString);
                        args[p] = QGenericArgument("QString", &texts[p]);
                        textArgs.push_back(p);
                    }
                }
                QString text;
                // invoke needs a non-const object. The direct connection runs the method at once
                // in this thread, which a return value requires and which keeps the pointers to
                // local arguments valid.
                ASSERT_TRUE(method.invoke(const_cast<L10nCell*>(&cell), Qt::DirectConnection,
                                          Q_RETURN_ARG(QString, text), args[0], args[1], args[2],
                                          args[3]));
                const std::string where = std::string(code) + " " + method.name().toStdString() +
                                          " " + std::to_string(count);
                check(where, text);
                // Every text placeholder is used once, and a count that
                // several numbers share is shown.
                for (const int p : textArgs) {
                    // Catches both a placeholder that a translation dropped and one that it
                    // repeats.
                    EXPECT_EQ(text.count(texts[p]), 1) << where << ": " << text.toStdString();
                }
                // 0 and 1 are left out because their forms may use words instead of the digit,
                // like "No pairings". With two counts of equal value this proves only that the
                // number appears somewhere.
                if (takesCount && count > 1) {
                    EXPECT_TRUE(text.contains(QString::number(count)))
                        << where << ": " << text.toStdString();
                }
            }
        }
        // Exact totals guard against the loops silently skipping members, and have to be raised or
        // lowered whenever the cell gains or loses a message.
        EXPECT_EQ(plain, 336) << code;
        EXPECT_EQ(composed, 76) << code;
    }
}

// Only the language part decides: hyphen and underscore both separate, case is ignored, and script
// and country are dropped, so "zh-Hant-TW" and "zh_Hans_CN" share one catalogue.
TEST(LocaleLookupTest, ServesEachLanguageWhateverTheCountryOrScript) {
    const std::pair<const char*, const char*> rows[] = {
        {"pt-BR", "pt"}, {"pt_PT", "pt"}, {"zh-Hant-TW", "zh"}, {"zh_Hans_CN", "zh"},
        {"en-GB", "en"}, {"de", "de"},    {"fr-CA", "fr"},      {"EN-us", "en"},
    };
    for (const auto& [locale, language] : rows) {
        EXPECT_TRUE(isSupportedLocale(locale)) << locale;
        EXPECT_EQ(lookupAppLocalizations(locale).localeName(), language) << locale;
    }
    EXPECT_FALSE(isSupportedLocale("sv"));
    EXPECT_FALSE(isSupportedLocale(""));
    // Deprecated codes read as their replacements.
    EXPECT_EQ(localeLanguageCode("iw"), "he");
}

// The error shows the locale in normalised form: separators become underscores and an old language
// code is replaced, so "iw-IL" is reported as "he_IL".
TEST(LocaleLookupTest, UnsupportedLocaleFailsWithItsTextForm) {
    const std::pair<const char*, const char*> rows[] = {
        {"sv", "AppLocalizations.delegate failed to load unsupported locale \"sv\"."},
        {"sv-Latn-SE",
         "AppLocalizations.delegate failed to load unsupported locale \"sv_Latn_SE\"."},
        {"iw-IL", "AppLocalizations.delegate failed to load unsupported locale \"he_IL\"."},
    };
    for (const auto& [locale, start] : rows) {
        try {
            lookupAppLocalizations(locale);
            // Reached only if the lookup returned instead of throwing.
            ADD_FAILURE() << locale << " was served";
        } catch (const UnsupportedError& e) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test and the message may continue after the expected sentence.
            EXPECT_EQ(e.message().rfind(start, 0), 0u) << e.message();
        }
    }
}

// A table's titles tell its columns apart in every language: two columns
// titled alike (the time of a run and its duration both "Время") leave the
// reader guessing which is which. The titles show in upper case.
TEST(AppLocalizationsTest, ColumnTitlesDifferWithinEachTable) {
    using Titles = std::function<std::vector<QString>(const AppLocalizations&)>;
    // Lists the columns shown together, table by table. The same title may occur in two tables, as
    // pairingColumn does, because titles are compared only within one.
    const std::pair<const char*, Titles> tables[] = {
        {"pairings",
         [](const AppLocalizations& c) {
             return std::vector<QString>{c.pairingColumn(), c.routeColumn(), c.scheduleSection(),
                                         c.statusColumn(), c.lastSyncColumn()};
         }},
        {"accounts",
         [](const AppLocalizations& c) {
             return std::vector<QString>{c.protocolColumn(), c.accountLabelColumn(),
                                         c.endpointColumn(), c.usedByColumn()};
         }},
        {"activity",
         [](const AppLocalizations& c) {
             return std::vector<QString>{c.timeColumn(), c.pairingColumn(), c.resultColumn(),
                                         c.detailColumn(), c.tookColumn()};
         }},
        {"conflicts",
         [](const AppLocalizations& c) {
             // Both titles get the same device name, so the wording around it has to tell them
             // apart.
             return std::vector<QString>{c.fileColumn(), c.yoursColumn(QStringLiteral("Laptop")),
                                         c.theirsColumn(QStringLiteral("Laptop")), c.keepColumn()};
         }},
        {"runs",
         [](const AppLocalizations& c) {
             return std::vector<QString>{c.finishedColumn(), c.resultColumn(), c.detailColumn()};
         }},
    };
    for (const std::string_view code : supportedLocales) {
        const AppLocalizations catalogue = lookupAppLocalizations(code);
        for (const auto& [table, titlesOf] : tables) {
            const std::vector<QString> titles = titlesOf(catalogue);
            // Starting j after i compares each pair once and never a title with itself; five
            // columns give ten pairs.
            for (std::size_t i = 0; i < titles.size(); ++i) {
                for (std::size_t j = i + 1; j < titles.size(); ++j) {
                    // Trimmed and upper-cased first, so that titles differing only in case or
                    // outer spaces count as the same, as they would look on screen.
                    EXPECT_NE(titles[i].trimmed().toUpper(), titles[j].trimmed().toUpper())
                        << code << ", the " << table << " table: columns " << i << " and " << j
                        << " are both titled " << titles[i].toStdString();
                }
            }
        }
    }
}

}  // namespace
}  // namespace wendlemark
