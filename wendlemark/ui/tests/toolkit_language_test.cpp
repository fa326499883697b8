/*
 * Checks that Qt's default locale and its own translated texts follow the language of the
 * catalogue, both on construction and on each later change.
 */
#include "ui/bridge/shared/toolkit_language.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocale>
#include <string>
#include <vector>

#include "state/l10n_cell.h"

namespace wendlemark {
namespace {

TEST(ToolkitLanguageTest, DefaultLocaleFollowsTheCatalogue) {
    const QLocale before;
    // The system's languages are supplied here, so the result does not depend on the machine.
    L10nCell catalogue(AppLocale::system, [] { return std::vector<std::string>{"en-US"}; });
    {
        ToolkitLanguage language(catalogue);
        EXPECT_EQ(language.language(), QStringLiteral("en"));
        // A fixed language on an English system.
        catalogue.setLocale(AppLocale::de);
        EXPECT_EQ(language.language(), QStringLiteral("de"));
        EXPECT_EQ(QLocale().language(), QLocale::German);
        // Qt's own texts (its dialogs' buttons) follow too.
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"),
                  QStringLiteral("Abbrechen"));
        catalogue.setLocale(AppLocale::ja);
        EXPECT_EQ(QLocale().language(), QLocale::Japanese);
    }
    // This puts back only the locale. The English text below shows that the translator went away
    // with the ToolkitLanguage.
    QLocale::setDefault(before);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

}  // namespace
}  // namespace wendlemark
