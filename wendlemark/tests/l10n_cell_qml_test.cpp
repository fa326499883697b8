// The catalogue as QML sees it: the L10n singleton of Wendlemark.L10n.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <memory>
#include <string>
#include <vector>

#include "qt_printers.h"
#include "state/l10n_cell.h"

namespace wendlemark {
namespace {

TEST(L10nCellTest, QmlTextsFollowTheLanguage) {
    // The cell's reader captures this list by reference, so assigning to it later acts as a change
    // of the platform language.
    std::vector<std::string> systemLocales = {"sv-SE"};
    L10nCell cell(AppLocale::system, [&systemLocales] { return systemLocales; });
    // The singleton points at the cell on the stack. The cell is declared before the engine and
    // root, so it is destroyed after them.
    L10nCell::registerQmlSingleton(&cell);

    QQmlEngine engine;
    QQmlComponent component(&engine);
    // In count, the comma expression reads revision first and then yields pairingCount(0). A
    // binding re-evaluates on the notify signals of the properties it read, and a method call has
    // none, so without revision the count would keep its first text.
    component.setData(QByteArrayLiteral(R"(
        import QtQml
        import Wendlemark.L10n
        QtObject {
            property string summary: L10n.providerWebdavSummary
            property string count: L10n.revision, L10n.pairingCount(0)
            property string language: L10n.localeName
        })"),
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();

    // An unsupported system language reads as English.
    EXPECT_EQ(root->property("summary").toString(),
              "Nextcloud, ownCloud, Apache mod_dav, Fastmail Files");
    EXPECT_EQ(root->property("count").toString(), "No pairings");
    EXPECT_EQ(root->property("language").toString(), "en");

    int changes = 0;
    // The running total shows which calls signal: zh makes 1, pl makes 2, pl again adds none, and
    // the return to the system setting, now Japanese, makes 3.
    QObject::connect(&cell, &L10nCell::textsChanged, [&changes] { ++changes; });
    cell.setLocale(AppLocale::zh);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(root->property("summary").toString(),
              QString::fromUtf8("Nextcloud、ownCloud、Apache mod_dav、Fastmail Files"));
    EXPECT_EQ(root->property("language").toString(), "zh");

    cell.setLocale(AppLocale::pl);
    EXPECT_EQ(root->property("count").toString(), QString::fromUtf8("Brak powiązań"));

    // The same language again changes nothing; the system setting is resolved
    // afresh, so a changed platform language arrives with the next call.
    cell.setLocale(AppLocale::pl);
    EXPECT_EQ(changes, 2);
    systemLocales = {"ja-JP"};
    cell.setLocale(AppLocale::system);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(root->property("count").toString(), QString::fromUtf8("連携なし"));
    EXPECT_EQ(l10n(&cell).localeName(), "ja");
    // Without a cell the lookup still gives a usable catalogue, the English one.
    EXPECT_EQ(l10n(nullptr).localeName(), "en");
}

}  // namespace
}  // namespace wendlemark
