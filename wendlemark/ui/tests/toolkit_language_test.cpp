#include "ui/bridge/toolkit_language.h"

#include <gtest/gtest.h>

#include <QLocale>

#include "state/l10n_cell.h"

namespace wendlemark {
namespace {

TEST(ToolkitLanguageTest, DefaultLocaleFollowsTheCatalogue) {
    const QLocale before;
    L10nCell catalogue(AppLocale::system, [] { return std::string("en-US"); });
    {
        ToolkitLanguage language(catalogue);
        EXPECT_EQ(language.language(), QStringLiteral("en"));
        // A fixed language on an English system.
        catalogue.setLocale(AppLocale::de);
        EXPECT_EQ(language.language(), QStringLiteral("de"));
        EXPECT_EQ(QLocale().language(), QLocale::German);
        catalogue.setLocale(AppLocale::ja);
        EXPECT_EQ(QLocale().language(), QLocale::Japanese);
    }
    QLocale::setDefault(before);
}

}  // namespace
}  // namespace wendlemark
