// The catalogue generator run on small language files of its own: it must
// accept a sound catalogue and fail the build on each kind of broken file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <map>
#include <string>
#include <vector>

namespace wendlemark {
namespace {

// Six messages: title and app are plain, the other four have placeholders, and files and pairings
// are plurals. Under forms, the star entry holds for the plurals in general and the pairings entry
// replaces it, adding a zero form. The tests count on these numbers and forms, so a message added
// here changes the expected results below.
const char* const kTemplate = R"({
  "language": "en",
  "messages": {
    "title": "Title",
    "greeting": "Hello {1}",
    "files": "{1, plural, one{1 file} other{{1} files}}",
    "pairings": "{1, plural, zero{No pairings} one{1 pairing} other{{1} pairings}}",
    "progress": "{1} of {2}",
    "app": "Open Wendlemark"
  },
  "placeholders": {
    "greeting": ["text: a name"],
    "files": ["count: files"],
    "pairings": ["count: pairings"],
    "progress": ["count: done", "count: all"]
  },
  "forms": {
    "*": {"de en fr": "one other", "pl ru": "one few many other", "ja zh": "other"},
    "pairings": {"de en fr": "zero one other", "pl ru": "zero one few many other",
                 "ja zh": "zero other"}
  }
})";

// The exit code stays at -1 unless the generator ended by itself, which keeps a crash apart from
// the 1 of a refused catalogue.
struct GeneratorRun {
    int exitCode = -1;
    std::string output;
};

class CatalogueGeneratorTest : public ::testing::Test {
protected:
    // Writes the language files (code -> JSON) and runs the generator on them.
    GeneratorRun generate(const std::map<std::string, std::string>& files,
                          const QStringList& extraArgs = {}) {
        QStringList languages;
        // The map hands out its codes in sorted order, and that order goes into the languages
        // argument. Files from an earlier call in the same test stay in the folder, but only the
        // codes given here are passed on.
        for (const auto& [code, json] : files) {
            languages << QString::fromStdString(code);
            QFile file(dir_.filePath(QString::fromStdString(code) + ".json"));
            // Truncated on opening, so a file written again under the same code holds nothing of a
            // longer earlier text.
            EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(json.data(), static_cast<qint64>(json.size()));
        }
        QProcess process;
        // Output and error stream are read as one, so a test finds a message whichever of the two
        // the generator writes it to.
        process.setProcessChannelMode(QProcess::MergedChannels);
        // The interpreter and the script are macros that have to be defined when this file is
        // compiled. The generated files go to a folder inside the temporary one, and the extra
        // arguments come last.
        process.start(QStringLiteral(WENDLEMARK_PYTHON),
                      QStringList{QStringLiteral(WENDLEMARK_L10N_GENERATOR), "--source",
                                  dir_.path(), "--out", dir_.filePath("out"), "--languages",
                                  languages.join(','), "--template", "en"} +
                          extraArgs);
        EXPECT_TRUE(process.waitForFinished(30000));
        // exitCode() means something only after a normal exit, so a crash is reported as -1.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                process.readAll().toStdString()};
    }

    // Wraps the members of a messages object into a whole German file. Placeholders and forms are
    // left out because they belong to the template, and a translation that brings placeholders is
    // refused.
    static std::string german(const std::string& messages) {
        return R"({"language": "de", "messages": {)" + messages + "}}";
    }

    // Each test has its own fixture object and so its own folder, which is deleted together with
    // it.
    QTemporaryDir dir_;
};

TEST_F(CatalogueGeneratorTest, AcceptsASoundCatalogueAndCountsWhatIsMissing) {
    // The expected numbers are those of the template. For the arity, greeting, files and pairings
    // have one placeholder and progress has two, with none for three or four, which gives 3,1,0,0.
    // The German file translates two messages of six, which the output reports as de 4.
    const GeneratorRun run =
        generate({{"en", kTemplate}, {"de", german(R"("title": "Titel",
                                 "files": "{1, plural, one{1 Datei} other{{1} Dateien}}")")}},
                 {"--expect-messages", "6", "--expect-plain", "2", "--expect-placeholder", "4",
                  "--expect-plural", "2", "--expect-arity", "3,1,0,0"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("de 4"), std::string::npos) << run.output;
    // One translation's header and source, the template language's source, the common header and
    // the cell that holds the language: a sound run must write them all.
    for (const char* name :
         {"l10n/app_localizations.h", "l10n/app_localizations_de.h",
          "l10n/app_localizations_de.cpp", "l10n/app_localizations_en.cpp", "state/l10n_cell.h"}) {
        EXPECT_TRUE(QFile::exists(dir_.filePath(QStringLiteral("out/") + name))) << name;
    }

    // With title alone translated, five of six messages are missing. The first run let such a gap
    // pass; strict turns it into an error.
    const GeneratorRun strict =
        generate({{"en", kTemplate}, {"de", german(R"("title": "Titel")")}}, {"--strict"});
    EXPECT_EQ(strict.exitCode, 1);
    EXPECT_NE(strict.output.find("5 of 6 messages missing"), std::string::npos) << strict.output;

    // A plural that lacks a form its language writes for the message reads
    // the other form until the build is strict.
    const std::string polish =
        R"({"language": "pl", "messages": {"files": "{1, plural, one{1 plik} many{{1} plików} other{{1} plików}}"}})";
    // The template asks for one, few, many and other in Polish, and few is left out. The build
    // goes through, uses the other form in its place and counts one such gap.
    const GeneratorRun lenient = generate({{"en", kTemplate}, {"pl", polish}});
    ASSERT_EQ(lenient.exitCode, 0) << lenient.output;
    EXPECT_NE(lenient.output.find("missing plural forms, the other form stands in: pl 1"),
              std::string::npos)
        << lenient.output;
    const GeneratorRun strictForms = generate({{"en", kTemplate}, {"pl", polish}}, {"--strict"});
    EXPECT_EQ(strictForms.exitCode, 1);
    // The five untranslated messages would make a strict run fail by themselves, so the exit code
    // alone proves nothing about the plural; the text must name the missing form.
    EXPECT_NE(strictForms.output.find(
                  "files: the few form is missing (its forms in 'pl': one, few, many, other)"),
              std::string::npos)
        << strictForms.output;
}

TEST_F(CatalogueGeneratorTest, FailsOnBrokenTranslations) {
    struct Row {
        const char* code;
        std::string json;
        const char* error;
    };
    // Like german(), but for any language code. The code written into the file is free, so a row
    // can also store a French file under the name of the German one.
    const auto in = [](const char* code, const std::string& messages) {
        return std::string(R"({"language": ")") + code + R"(", "messages": {)" + messages + "}}";
    };
    // Each row gives the code the file is stored under, its text and a part of the error it must
    // cause. As an example, progress is no plural in the template, so a German text that makes it
    // one is refused although it still uses both placeholders. The longer rows give the remaining
    // forms correctly, so that the error looked for is not hidden behind another.
    const Row rows[] = {
        {"de", german(R"("files": "{1, plural, one{1 Datei}}")"), "has no other form"},
        {"de", german(R"("greeting": "Hallo")"), "placeholders none, but the template has {1}"},
        {"de", german(R"("greeting": "Hallo {1} und {2}")"),
         "placeholders {1}, {2}, but the template has {1}"},
        {"de", german(R"("title": "Titel {1}")"), "placeholders {1}, but the template has none"},
        {"de", german(R"("progress": "{1, plural, other{{1} von {2}}}")"),
         "same count as the template"},
        {"de", german(R"("greeting": "Hallo {1")"), "unbalanced '{'"},
        {"de", german(R"("greeting": "Hallo {1}}")"), "unbalanced '}'"},
        {"de", german(R"("files": "{1, plural, one{1 Datei} other{{1} Dateien}")"),
         "unbalanced '{'"},
        {"de", german(R"("files": "{1, plural, one{1 Datei} other{{1, plural, other{x}}}}")"),
         "cannot hold another plural"},
        {"de",
         german(R"("files": "{1, plural, one{1 Datei} few{{1} Dateien} other{{1} Dateien}}")"),
         "'few' can never be selected in 'de'"},
        {"de", german(R"("files": "{1, plural, one{1 Datei} =0{keine} other{{1} Dateien}}")"),
         "unknown plural form '=0'"},
        {"de", german(R"("files": "{1, select, one{1 Datei} other{{1} Dateien}}")"),
         "only plural is supported"},
        {"de", german(R"("greeting": "Hallo {name}")"), "expected a placeholder number"},
        {"de", german(R"("titel": "Titel")"), "not a message of the template"},
        {"de", german(R"("title": "Titel", "title": "Überschrift")"), "key 'title' given twice"},
        {"de", german(R"("title": "")"), "the text is empty"},
        {"de", german(R"("title": 5)"), "the text must be a string"},
        {"de", german(R"("title": "Titel",)"), "not valid JSON"},
        {"de", in("fr", R"("title": "Titre")"), R"("language" must be 'de')"},
        {"de", R"({"language": "de", "messages": {}, "placeholders": {}})",
         "unknown member 'placeholders'"},
        // Forms that several numbers reach must show the count.
        {"pl",
         in("pl",
            R"("files": "{1, plural, one{1 plik} few{kilka plików} many{{1} plików} other{{1} pliku}}")"),
         "few form is chosen for several numbers and must show {1}"},
        {"ru",
         in("ru",
            R"("files": "{1, plural, one{1 файл} few{{1} файла} many{{1} файлов} other{{1} файла}}")"),
         "one form is chosen for several numbers and must show {1}"},
        {"fr", in("fr", R"("files": "{1, plural, one{1 fichier} other{{1} fichiers}}")"),
         "one form is chosen for several numbers and must show {1}"},
        // ... and never a literal 1, in any script's digits; a one form only
        // where the one category holds 1 alone (French and Portuguese put 0
        // there, Russian 21, 31, ...), even where a zero form takes 0 away.
        {"ru",
         in("ru",
            R"("files": "{1, plural, one{{1} файл} few{{1} файла} many{{1} файлов, а не 1} other{{1} файла}}")"),
         "the many form is chosen for several numbers and must not write \"1\""},
        {"zh", in("zh", R"("files": "{1, plural, other{{1} 个文件，每次１个}}")"),
         "the other form is chosen for several numbers and must not write \"1\""},
        {"fr",
         in("fr",
            R"("pairings": "{1, plural, zero{Aucune association} one{1 association} other{{1} associations}}")"),
         "one form is chosen for several numbers and must show {1}"},
        {"ru",
         in("ru",
            R"("pairings": "{1, plural, zero{Нет} one{{1} привязка (1)} few{{1} привязки} many{{1} привязок} other{{1} привязок}}")"),
         "the one form is chosen for several numbers and must not write \"1\""},
        {"pl",
         in("pl",
            R"("files": "{1, plural, one{1 plik} few{{1} pliki} many{{1} plików} other{{1} pliku}}")"),
         "in 'pl' the many and other forms must be the same"},
        // Exactly the forms the template gives for the message and language,
        // even where the language's rules could select more.
        {"fr",
         in("fr",
            R"("files": "{1, plural, one{{1} fichier} many{{1} de fichiers} other{{1} fichiers}}")"),
         "the many form is not written in 'fr' for this message (its forms: one, other)"},
        {"de",
         german(R"("files": "{1, plural, zero{keine Dateien} one{1 Datei} other{{1} Dateien}}")"),
         "the zero form is not written in 'de' for this message (its forms: one, other)"},
        {"de", in("de", R"("app": "Öffnen")"),
         "the application is called Wendlemark in every language"},
    };
    for (const Row& row : rows) {
        const GeneratorRun run = generate({{"en", kTemplate}, {row.code, row.json}});
        // Python also ends with 1 on an uncaught exception, so the exit code is checked together
        // with the error text.
        EXPECT_EQ(run.exitCode, 1) << row.json;
        EXPECT_NE(run.output.find(row.error), std::string::npos) << row.json << "\n" << run.output;
        // Clears the broken file away before the next row, which may use another code; the
        // template is written anew by each call.
        QFile::remove(dir_.filePath(QString::fromUtf8(row.code) + ".json"));
    }

    // A one form whose category holds 1 alone may write it; "1" inside a
    // longer number is no literal 1.
    const GeneratorRun sound = generate(
        {{"en", kTemplate},
         {"pl",
          in("pl",
             R"("files": "{1, plural, one{1 plik} few{{1} pliki (z 10)} many{{1} plików, 2021} other{{1} plików, 2021}}")")}});
    EXPECT_EQ(sound.exitCode, 0) << sound.output;
}

// Runs the generator on the template language alone, so an error cannot come from a translation.
TEST_F(CatalogueGeneratorTest, FailsOnBrokenTemplate) {
    // A template with one plural message, left open for its "forms".
    static constexpr const char* kPlural =
        R"({"language": "en", "messages": {"n": "{1, plural, one{1 x} other{{1} x}}", "m": "M"},)"
        R"( "placeholders": {"n": ["count: x"]})";
    // Unlike the rows for translations, these carry arguments: some templates are sound and fail
    // only because an expected count on the command line is wrong.
    struct Row {
        std::string json;
        QStringList args;
        const char* error;
    };
    // The rows built on kPlural have to close its outer object, either with a bare brace or after
    // adding forms. One of them gives the keys en and de en: as JSON keys they differ, so the
    // language given twice shows only once the codes in a key are taken apart. In the rows with
    // expected counts the template has 6 messages, 2 plurals and the arity 3,1,0,0, and each
    // argument is off in one number.
    const Row rows[] = {
        {R"({"language": "en", "messages": {"greeting": "Hello {1}"}})",
         {},
         "placeholder {1} is not declared"},
        {R"({"language": "en", "messages": {"greeting": "Hello"}, "placeholders": {"greeting": ["text: a name"]}})",
         {},
         "declared placeholder {1} is not used"},
        {R"({"language": "en", "messages": {"n": "{1, plural, other{x {1}}}"}, "placeholders": {"n": ["text: a"]}})",
         {},
         "must be a count"},
        {R"({"language": "en", "messages": {"n": "{1}"}, "placeholders": {"n": ["number: a"]}})",
         {},
         "must be declared as"},
        {R"({"language": "en", "messages": {"delete": "Delete"}})", {}, "not a usable message key"},
        {R"({"language": "en", "messages": {"title": "Title"}, "notes": {"other": "x"}})",
         {},
         "'other' is not a message"},
        {kTemplate, {"--expect-messages", "4"}, "the template has 6 messages, expected 4"},
        {kTemplate, {"--expect-plural", "1"}, "the template has 2 plural messages, expected 1"},
        {kTemplate, {"--expect-arity", "2,1,0,0"}, "(1, 2, 3, 4): 3,1,0,0, expected 2,1,0,0"},
        // The forms of every plural message in every language.
        {std::string(kPlural) + "}", {}, R"("forms" must give the plural forms)"},
        {std::string(kPlural) + R"(, "forms": {"*": {"de": "one other"}}})",
         {},
         R"("*" does not give the forms of 'en')"},
        {std::string(kPlural) + R"(, "forms": {"*": {"en": "zero one other"}}})",
         {},
         "n: the zero form is missing (its forms: zero, one, other)"},
        {std::string(kPlural) + R"(, "forms": {"*": {"en": "one few other"}}})",
         {},
         "'few' can never be selected in 'en'"},
        {std::string(kPlural) + R"(, "forms": {"*": {"en": "one"}}})", {}, "have no other form"},
        {std::string(kPlural) + R"(, "forms": {"*": {"en": "one other", "de en": "other"}}})",
         {},
         "language 'en' given twice"},
        {std::string(kPlural) + R"(, "forms": {"*": {"en": "one other"}, "m": {"en": "other"}}})",
         {},
         R"("forms": m: not a plural message)"},
    };
    for (const Row& row : rows) {
        // The template is written over by each row, so nothing has to be removed between the runs.
        const GeneratorRun run = generate({{"en", row.json}}, row.args);
        EXPECT_EQ(run.exitCode, 1) << row.json;
        // A failure shows the template and the generator's whole output, as the rows have no names
        // to tell them apart.
        EXPECT_NE(run.output.find(row.error), std::string::npos) << row.json << "\n" << run.output;
    }
}

}  // namespace
}  // namespace wendlemark
