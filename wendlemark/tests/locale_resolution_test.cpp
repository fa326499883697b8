/*
 * Checks how a language setting becomes a catalogue and how raw sync errors become user texts. The
 * first tests feed made-up platform locales through systemIs into two lookups:
 * interfaceLocalizationsFor, which walks the preferred list, and appLocalizationsFor, which looks
 * at its first entry alone. One test goes through the real platform list by way of the LANGUAGE
 * variable. The remaining tests run tables of error strings through localizedSyncError, which
 * keeps a text it cannot classify, and humanizeSyncError, which replaces such a text with a
 * generic one.
 */
#include "l10n/locale_resolution.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "l10n/app_localizations_en.h"
#include "l10n/app_localizations_lookup.h"
#include "l10n/localized_sync_error.h"
#include "qt_printers.h"
#include "sftp/sftp_errors.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

// The list is captured by value, so the reader owns its tags and gives the same answer at every
// call.
SystemLocaleReader systemIs(std::vector<std::string> tags) {
    return [tags] { return tags; };
}

SystemLocaleReader systemIs(std::string tag) {
    return systemIs(std::vector<std::string>{std::move(tag)});
}

TEST(LocaleResolutionTest, SystemSettingFollowsThePlatformLanguage) {
    // Region, script and encoding are dropped before the match: pt-BR gives pt, zh-Hant-TW gives
    // zh and de_DE.UTF-8 gives de. A tag without a catalogue, the C locale and an empty tag all
    // end at English.
    const std::pair<const char*, const char*> rows[] = {
        {"sv-SE", "en"},       {"fr-CA", "fr"}, {"pt-BR", "pt"}, {"zh-Hant-TW", "zh"},
        {"de_DE.UTF-8", "de"}, {"C", "en"},     {"", "en"},      {"iw", "en"},
    };
    for (const auto& [system, language] : rows) {
        EXPECT_EQ(appLocalizationsFor(AppLocale::system, systemIs(system)).localeName(), language)
            << system;
    }
    // A reader that throws and a reader that is null both count as no known language: the lookups
    // must answer English and let no exception out.
    const SystemLocaleReader failing = []() -> std::vector<std::string> {
        throw std::runtime_error("no locale");
    };
    EXPECT_EQ(appLocalizationsFor(AppLocale::system, failing).localeName(), "en");
    EXPECT_EQ(appLocalizationsFor(AppLocale::system, nullptr).localeName(), "en");
    EXPECT_EQ(interfaceLocalizationsFor(AppLocale::system, failing).localeName(), "en");
    EXPECT_EQ(interfaceLocalizationsFor(AppLocale::system, nullptr).localeName(), "en");
}

// The screens take the first preferred locale that has a catalogue; what is
// shown outside the window takes the first preferred locale alone.
TEST(LocaleResolutionTest, TheScreensWalkThePreferredLocalesInTheUsersOrder) {
    // In the first row Swedish has no catalogue, so the screens move on to German while the
    // outside text falls back to English at once. The de-AT row shows both agreeing when the first
    // entry matches. Empty and unusable tags are stepped over, and an empty list gives English.
    const struct {
        std::vector<std::string> system;
        const char* screens;
        const char* outside;
    } rows[] = {
        {{"sv", "de"}, "de", "en"},    {{"sv-SE", "nb-NO", "fr-CA", "de-DE"}, "fr", "en"},
        {{"de-AT", "fr"}, "de", "de"}, {{"C", "iw", "sv_SE.UTF-8"}, "en", "en"},
        {{"", "ja-JP"}, "ja", "en"},   {{}, "en", "en"},
    };
    for (const auto& row : rows) {
        // The tags are joined only for the failure message, so a failing row can be told by its
        // list, such as "sv:de:".
        std::string listed;
        for (const std::string& tag : row.system)
            listed += tag + ":";
        EXPECT_EQ(interfaceLocalizationsFor(AppLocale::system, systemIs(row.system)).localeName(),
                  row.screens)
            << listed;
        EXPECT_EQ(appLocalizationsFor(AppLocale::system, systemIs(row.system)).localeName(),
                  row.outside)
            << listed;
    }
    // A chosen language wins over the list. The vector type is spelled out because a bare pair of
    // string literals could also initialise a std::string from two pointers, leaving the choice of
    // systemIs overload ambiguous.
    EXPECT_EQ(
        interfaceLocalizationsFor(AppLocale::it, systemIs(std::vector<std::string>{"de", "fr"}))
            .localeName(),
        "it");
}

// The platform's list as Qt reads it from LANGUAGE, in its order: Swedish
// has no catalogue, German has.
TEST(LocaleResolutionTest, LanguageSvDeShowsTheScreensInGerman) {
    // A null array means the variable was unset, an empty one that it was set to nothing; the
    // restore below depends on that difference.
    const QByteArray language = qgetenv("LANGUAGE");
    qputenv("LANGUAGE", "sv:de");
    // Both results are taken before the variable is put back and checked only afterwards, so the
    // changed environment does not reach later tests in this process.
    const QString screens = interfaceLocalizationsFor(AppLocale::system).localeName();
    const QString outside = appLocalizationsFor(AppLocale::system).localeName();
    if (language.isNull())
        qunsetenv("LANGUAGE");
    else
        qputenv("LANGUAGE", language);
    EXPECT_EQ(screens, "de");
    EXPECT_EQ(outside, "en");
}

TEST(LocaleResolutionTest, ChosenLanguageIgnoresThePlatform) {
    EXPECT_EQ(appLocalizationsFor(AppLocale::pl, systemIs("ja-JP")).localeName(), "pl");
    EXPECT_EQ(appLocalizationsFor(AppLocale::en, systemIs("de-DE")).localeName(), "en");
    // Starts at 1, leaving out the entry at index 0. Every later index is cast straight to
    // AppLocale, so the names and the enumerators must stay in the same order. With Swedish as the
    // platform language, a lookup that wrongly followed the platform would give English and fail
    // for the other languages.
    for (std::size_t i = 1; i < kAppLocaleNames.size(); ++i) {
        const auto locale = static_cast<AppLocale>(i);
        EXPECT_EQ(appLocalizationsFor(locale, systemIs("sv")).localeName().toStdString(),
                  languageCode(locale));
    }
}

TEST(LocalizedSyncErrorTest, RemovesPrefixesAndMapsCategories) {
    const AppLocalizations en = AppLocalizationsEn();
    const std::string unsupported(error_markers::kUnsupportedErrorPrefix);
    // The host name deliberately contains "Connection", a word that marks other texts as an
    // unreachable remote. The host key test must therefore win over the word search.
    const SshHostKeyError unknownKey(HostKeyRefusal{
        HostKeyProblem::unknown, "Connection-No-such-file:22", "ssh-ed25519", "SHA256:abc", {}});
    const SshHostKeyError changedKey(HostKeyRefusal{
        HostKeyProblem::changed, "nas:2222", "ssh-ed25519", "SHA256:abc", {"SHA256:old"}});
    struct Row {
        std::string error;
        QString expected;
    };
    // Prefixes come off repeatedly but only from the front and only when spelled exactly:
    // "Exception: Bad state: Exception: Sync isolate error: Unknown error" loses four and leaves
    // "Unknown error". "Bad state:Disk full" lacks the space and stays whole, as does a prefix in
    // mid-sentence. Some categories need the whole text, so a final full stop or trailing space is
    // enough to miss them. The unsupported marker is ignored for matching but kept in a text that
    // matches nothing.
    const Row rows[] = {
        {"Sync isolate error: Exception: Folder unreachable", en.folderUnreachableError()},
        {"Exception: Account not found or credentials missing", en.accountCredentialsMissing()},
        {"Account not found or credentials missing.", "Account not found or credentials missing."},
        {"Bad state: Connection refused by 127.0.0.1", en.remoteUnreachableError()},
        {"Bad state: connection refused", "connection refused"},
        {"Bad state: Disk full", "Disk full"},
        {"Upload failed. Exception: Disk full", "Upload failed. Exception: Disk full"},
        {"Exception: Bad state: Exception: Sync isolate error: Unknown error", en.unknownError()},
        {"Exception: ", ""},
        {"", ""},
        {"Bad state:Disk full", "Bad state:Disk full"},
        {"bad state: Disk full", "bad state: Disk full"},
        {PathNotFoundError("Cannot open file", "/x/y").what(), en.folderUnreachableError()},
        {FileSystemError("Cannot open file", "/x/y", 13).what(),
         QString::fromStdString(FileSystemError("Cannot open file", "/x/y", 13).what())},
        {"Bad state: SFTP server: No such file", en.folderUnreachableError()},
        {std::string("Bad state: ") + SocketError("Failed host lookup").what(),
         en.remoteUnreachableError()},
        {"Bad state: The GitHub provider is not connected yet",
         en.githubProviderUnavailableError()},
        {"Bad state: " + unsupported + "The GitHub provider is not connected yet",
         en.githubProviderUnavailableError()},
        {unsupported + "Disk full", QString::fromStdString(unsupported + "Disk full")},
        {"Unknown error ", "Unknown error "},
        // The folder test comes before the connection test.
        {"Connection lost: No such file", en.folderUnreachableError()},
        // A server whose key is not trusted sends the user to the account,
        // whatever its name holds.
        {std::string("Sync isolate error: ") + unknownKey.what(), en.hostKeyNotTrustedError()},
        {changedKey.what(), en.hostKeyChangedError()},
        {"Bad state: " + std::string(changedKey.what()), en.hostKeyChangedError()},
        {SshHostKeyError("Cannot check the host key of nas:22 against /x: denied").what(),
         "SshHostKeyError: Cannot check the host key of nas:22 against /x: denied"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(localizedSyncError(en, QString::fromStdString(row.error)), row.expected)
            << row.error;
    }
}

// Only a recognised category is translated. "Disk full" has no category, so it loses its prefix
// and otherwise passes through as it came, even with the Russian catalogue.
TEST(LocalizedSyncErrorTest, CategoriesComeInTheCataloguesLanguage) {
    const AppLocalizations ru = lookupAppLocalizations("ru");
    EXPECT_EQ(localizedSyncError(ru, QStringLiteral("Bad state: Folder unreachable")),
              ru.folderUnreachableError());
    EXPECT_EQ(localizedSyncError(ru, QStringLiteral("Bad state: Disk full")), "Disk full");
}

TEST(LocalizedSyncErrorTest, AnErrorTextIsCategorisedByCaseSensitiveFragments) {
    const AppLocalizations en = lookupAppLocalizations("en");
    // Fragments may stand anywhere in the text here, with no prefix removed first. The first row
    // holds both a connection and a folder fragment and comes out as the folder, so that test goes
    // first. The lower-case rows differ from matching ones only in case and fall to "Error", as
    // does an empty text.
    const struct {
        const char* error;
        const char* text;
    } cases[] = {
        {"SocketError: Connection refused; No such file or directory", "Folder unreachable"},
        {"PathNotFoundError: Cannot open the local folder, path = '/x'", "Folder unreachable"},
        {"Folder unreachable", "Folder unreachable"},
        {"Bad state: SocketError: reset", "Remote unreachable"},
        {"Connection reset by peer", "Remote unreachable"},
        {"connection reset by peer", "Error"},
        {"no such file", "Error"},
        {"socketerror", "Error"},
        {"", "Error"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(humanizeSyncError(c.error, en), QString::fromUtf8(c.text)) << c.error;
}

}  // namespace
}  // namespace wendlemark
