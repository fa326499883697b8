// The licences page's notices: what ships, how it is named, and that only
// the shipped notices can be read through it.
#include "ui/bridge/settings/license_notices.h"

#include <gtest/gtest.h>

#include <QVariantMap>

namespace wendlemark {
namespace {

TEST(LicenseNoticesTest, ListsLibrariesThenKitNoticesWithTheirTexts) {
    const QVariantList entries = LicenseNotices::entries();
    // Kept in listed order, because the last check depends on which name comes first.
    QStringList names;
    for (const QVariant& entry : entries) {
        const QVariantMap map = entry.toMap();
        names << map.value(QStringLiteral("name")).toString();
        // Each listed path must be one that text() agrees to read, so the list and the reader
        // cannot drift apart.
        EXPECT_FALSE(LicenseNotices::text(map.value(QStringLiteral("path")).toString()).isEmpty())
            << map.value(QStringLiteral("path")).toString().toStdString();
    }
    for (const char* expected :
         {"Qt 6 (Core, Gui, Network)", "SQLite", "OpenSSL", "libcurl", "libssh", "libxml2",
          "QtKeychain", "Inter", "Material Icons", "Space Grotesk · LICENSE_FONT"})
        EXPECT_TRUE(names.contains(QString::fromUtf8(expected))) << expected;
    // The libraries come first.
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.first(), QStringLiteral("Fontconfig"));
}

TEST(LicenseNoticesTest, ReadsNothingOutsideTheShippedNotices) {
    // Two paths start with a permitted folder and then climb out with "..", so matching the prefix
    // alone is not enough. A missing notice gives empty text as well.
    for (const char* path :
         {"/etc/passwd", ":/licenses/../fonts/Inter-Regular.otf",
          ":/library-licenses/../licenses/inter-copyright", ":/fonts/x", "", ":/licenses/missing"})
        EXPECT_TRUE(LicenseNotices::text(QString::fromUtf8(path)).isEmpty()) << path;
}

TEST(LicenseNoticesTest, DisplayNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"space-grotesk-LICENSE_FONT", "Space Grotesk · LICENSE_FONT"},
        {"geist-LICENSE.txt", "Geist · LICENSE.txt"},
        {"inter-copyright", "Inter"},
        {"material-icons-copyright", "Material Icons"},
        {"plain", "Plain"},
    };
    // The middle dot is two bytes in UTF-8, so fromLatin1 would turn it into two characters.
    for (const auto& [file, name] : cases)
        EXPECT_EQ(LicenseNotices::displayName(QString::fromUtf8(file)), QString::fromUtf8(name))
            << file;
}

}  // namespace
}  // namespace wendlemark
