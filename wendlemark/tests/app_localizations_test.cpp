#include <gtest/gtest.h>

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "l10n/app_localizations_en.h"
#include "l10n/app_localizations_ja.h"
#include "l10n/app_localizations_ko.h"
#include "l10n/app_localizations_lookup.h"
#include "l10n/app_localizations_pl.h"
#include "l10n/app_localizations_ru.h"
#include "l10n/message_composition.h"
#include "l10n/plural_category.h"
#include "qt_printers.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

constexpr std::int64_t kCounts[] = {0, 1, 2, 5, 11, 21, 22, 1000000};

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
    return "?";
}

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
    HandBuiltPlural(std::string language, std::vector<PluralCategory> categories)
        : language_(std::move(language)) {
        for (PluralCategory c : categories) {
            const std::u16string name =
                c == PluralCategory::zero ? u"none" : toU16(categoryName(c)) + u" ";
            const std::uint32_t offset = static_cast<std::uint32_t>(text_.size());
            text_ += name;
            const auto firstPiece = static_cast<std::uint16_t>(pieces_.size());
            pieces_.push_back(
                {PieceKind::literal, 0, 0, 0, {offset, static_cast<std::uint32_t>(name.size())}});
            if (c != PluralCategory::zero)
                pieces_.push_back({PieceKind::argument, 0, 0, 0, {0, 0}});
            forms_.push_back(
                {c, firstPiece, static_cast<std::uint16_t>(pieces_.size() - firstPiece)});
        }
        pieces_.push_back(
            {PieceKind::plural, 0, 0, static_cast<std::uint16_t>(forms_.size()), {0, 0}});
        layouts_.push_back({static_cast<std::uint16_t>(pieces_.size() - 1), 1, language_});
        tables_ = {language_, {0, 0}, text_.data(), {}, layouts_, pieces_, forms_};
    }

    QString compose(std::int64_t n) const {
        const MessageArg args[] = {MessageArg(n)};
        return composeMessage(tables_, 0, args);
    }

private:
    static std::u16string toU16(const char* s) {
        return std::u16string(s, s + std::char_traits<char>::length(s));
    }

    std::string language_;
    std::u16string text_;
    std::vector<MessagePiece> pieces_;
    std::vector<PluralForm> forms_;
    std::vector<MessageLayout> layouts_;
    CatalogueTables tables_{};
};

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
        const HandBuiltPlural message(row.language, row.forms);
        for (std::size_t i = 0; i < std::size(kCounts); ++i) {
            EXPECT_EQ(message.compose(kCounts[i]).toStdString(), row.expected[i])
                << row.language << " " << kCounts[i];
        }
    }
}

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

TEST(AppLocalizationsTest, EnglishTextsWithTraps) {
    const AppLocalizations en = AppLocalizationsEn();
    const QString photos = QStringLiteral("Photos");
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

TEST(AppLocalizationsTest, ComposesInOnePassAndWritesCountsInPlainDigits) {
    const AppLocalizations en = AppLocalizationsEn();
    // An inserted value that looks like a placeholder stays as it is.
    EXPECT_EQ(en.syncFailureBody(QStringLiteral("100{2} done"), QStringLiteral("x")),
              "100{2} done: x");
    EXPECT_EQ(en.conflictVersionDetails(QStringLiteral("{4}"), QStringLiteral("{1}"),
                                        QStringLiteral("{3}"), QStringLiteral("{2}")),
              QString::fromUtf8("yours ({4}) · {1} · {3}\ntheirs · {2}"));
    EXPECT_EQ(en.deleteFilesAction(1234567), "Delete 1234567 files");
    EXPECT_EQ(en.pairingCount(-3), "-3 pairings");
    // Values are neither trimmed nor escaped.
    EXPECT_EQ(en.pauseNamed(QStringLiteral("  a\"b  ")), "Pause   a\"b  ");
}

TEST(AppLocalizationsTest, PlainMessagesReferToConstantData) {
    const AppLocalizations en = AppLocalizationsEn();
    const QString first = en.syncAllAction();
    const QString second = AppLocalizationsEn().syncAllAction();
    EXPECT_EQ(first, "Sync all");
    EXPECT_EQ(first.constData(), second.constData());
    EXPECT_EQ(en.localeName(), "en");
}

TEST(AppLocalizationsTest, ProductNamesAreTheSameInEveryLanguage) {
    for (const std::string_view code : supportedLocales) {
        const AppLocalizations catalogue = lookupAppLocalizations(code);
        EXPECT_EQ(catalogue.localeName().toStdString(), code);
        EXPECT_EQ(catalogue.providerGithubLabel(), "GitHub") << code;
        EXPECT_EQ(catalogue.providerSftpLabel(), "SFTP") << code;
        EXPECT_EQ(catalogue.providerWebdavLabel(), "WebDAV") << code;
    }
    EXPECT_EQ(lookupAppLocalizations("zh").providerWebdavSummary(),
              QString::fromUtf8("Nextcloud、ownCloud、Apache mod_dav、Fastmail Files"));
    EXPECT_EQ(
        lookupAppLocalizations("fr").syncFailureBody(QStringLiteral("A"), QStringLiteral("B")),
        "A : B");
    EXPECT_EQ(
        lookupAppLocalizations("zh").syncFailureBody(QStringLiteral("A"), QStringLiteral("B")),
        QString::fromUtf8("A：B"));
    EXPECT_EQ(lookupAppLocalizations("de").updateReady(QStringLiteral("2.0.1")),
              "Wendlemark 2.0.1 steht zum Download bereit.");
}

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
            ADD_FAILURE() << locale << " was served";
        } catch (const UnsupportedError& e) {
            EXPECT_EQ(e.message().rfind(start, 0), 0u) << e.message();
        }
    }
}

}  // namespace
}  // namespace wendlemark
