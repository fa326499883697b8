/*
 * Checks how an exception from reading or importing a setup becomes a failure kind and a message
 * in English or German. Errors travel as std::exception_ptr, so the same two functions take the
 * program's own exceptions, standard ones and thrown values that are no exceptions at all. One
 * test goes through a table of made-up errors, one provokes a real error with a file that is too
 * large, and one takes the kinds to their names and back.
 */
#include "ui/bridge/setup/setup_error_message.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "l10n/app_localizations_de.h"
#include "l10n/app_localizations_en.h"
#include "services/setup/setup_service.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

// One error with the kind and both texts expected of it. The error is held as a pointer, so it can
// be tested without being thrown here.
struct Case {
    const char* name;
    std::exception_ptr error;
    SetupFailureKind kind;
    QString english;
    QString german;
};

TEST(SetupErrorMessageTest, EachKindInEnglishAndGerman) {
    const AppLocalizationsEn en;
    const AppLocalizationsDe de;
    // For the format and argument kinds the English text ends with the exception's own message,
    // while the German one is a fixed sentence. An ArgumentError adds its message only, not the
    // name "rules" or the value 201. EACCES and EPERM count as denied access, but EIO and a
    // missing file fall under other. So does std::invalid_argument, despite its name, and its
    // "stoi" does not reach the user.
    const std::vector<Case> cases = {
        {"a file over the size limit",
         std::make_exception_ptr(FormatError("Setup file exceeds 2 MiB")), SetupFailureKind::format,
         QStringLiteral("That file is not a valid Wendlemark setup: Setup file exceeds 2 MiB"),
         QStringLiteral("Die Datei ist keine gültige Wendlemark-Konfiguration.")},
        {"a named invalid value",
         std::make_exception_ptr(ArgumentError("Too many filter rules", "rules", 201)),
         SetupFailureKind::argument,
         QStringLiteral("That setup file was rejected: Too many filter rules"),
         QStringLiteral("Die Konfigurationsdatei wurde abgelehnt, weil ihr Inhalt ungültig ist.")},
        {"a value out of range", std::make_exception_ptr(RangeError("Interval out of range")),
         SetupFailureKind::argument,
         QStringLiteral("That setup file was rejected: Interval out of range"),
         QStringLiteral("Die Konfigurationsdatei wurde abgelehnt, weil ihr Inhalt ungültig ist.")},
        {"access denied",
         std::make_exception_ptr(FileSystemError("Cannot open file", "/x", EACCES)),
         SetupFailureKind::accessDenied,
         QStringLiteral("That file could not be read. Check its permissions."),
         QStringLiteral("Die Datei konnte nicht gelesen werden. Prüfen Sie die Zugriffsrechte.")},
        {"operation not permitted",
         std::make_exception_ptr(FileSystemError("Cannot open file", "/x", EPERM)),
         SetupFailureKind::accessDenied,
         QStringLiteral("That file could not be read. Check its permissions."),
         QStringLiteral("Die Datei konnte nicht gelesen werden. Prüfen Sie die Zugriffsrechte.")},
        {"another file-system error",
         std::make_exception_ptr(FileSystemError("Cannot read file", "/x", EIO)),
         SetupFailureKind::other, QStringLiteral("That file could not be read."),
         QStringLiteral("Die Datei konnte nicht gelesen werden.")},
        {"a missing file", std::make_exception_ptr(PathNotFoundError("Cannot open file", "/x")),
         SetupFailureKind::other, QStringLiteral("That file could not be read."),
         QStringLiteral("Die Datei konnte nicht gelesen werden.")},
        {"a refused state",
         std::make_exception_ptr(StateError("A setup import is already in progress")),
         SetupFailureKind::other, QStringLiteral("That file could not be read."),
         QStringLiteral("Die Datei konnte nicht gelesen werden.")},
        {"a standard exception", std::make_exception_ptr(std::invalid_argument("stoi")),
         SetupFailureKind::other, QStringLiteral("That file could not be read."),
         QStringLiteral("Die Datei konnte nicht gelesen werden.")},
        {"something that is no exception", std::make_exception_ptr(42), SetupFailureKind::other,
         QStringLiteral("That file could not be read."),
         QStringLiteral("Die Datei konnte nicht gelesen werden.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The kind is checked apart from the texts, as several rows share the same sentence.
        EXPECT_EQ(setupFailureOf(c.error).kind, c.kind);
        EXPECT_EQ(setupErrorMessage(c.error, en), c.english);
        EXPECT_EQ(setupErrorMessage(c.error, de), c.german);
    }
}

TEST(SetupErrorMessageTest, AFileOverTwoMebibytesReadsAsInvalid) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath(QStringLiteral("big.json")).toStdString();
    {
        // The inner block closes the stream, so all bytes are on disk before the file is read.
        std::ofstream out(path, std::ios::binary);
        // One byte over the limit is the smallest file that must be refused. Blanks are no valid
        // setup either, so it is the message below that shows the size was the reason.
        out << std::string(static_cast<std::size_t>(SetupService::kMaxFileBytes) + 1, ' ');
    }
    std::exception_ptr error;
    try {
        SetupService::readSetupFile(path);
    } catch (...) {
        // The pointer keeps the exception alive after the handler ends. If nothing is thrown it
        // stays null, and the assertion below stops the test.
        error = std::current_exception();
    }
    ASSERT_TRUE(error);
    EXPECT_EQ(
        setupErrorMessage(error, AppLocalizationsEn()),
        QStringLiteral("That file is not a valid Wendlemark setup: Setup file exceeds 2 MiB"));
    EXPECT_EQ(setupErrorMessage(error, AppLocalizationsDe()),
              QStringLiteral("Die Datei ist keine gültige Wendlemark-Konfiguration."));
}

// toName and setupFailureKindFromName must stay inverse to each other, so a new kind belongs in
// both and in this list.
TEST(SetupErrorMessageTest, KindsGoByTheirNames) {
    for (SetupFailureKind kind : {SetupFailureKind::format, SetupFailureKind::argument,
                                  SetupFailureKind::accessDenied, SetupFailureKind::other})
        EXPECT_EQ(setupFailureKindFromName(toName(kind)), kind);
    // An unknown name gives no kind; it does not fall back to other.
    EXPECT_EQ(setupFailureKindFromName("permission"), std::nullopt);
}

}  // namespace
}  // namespace wendlemark
