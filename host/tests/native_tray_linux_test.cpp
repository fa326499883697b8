/*
 * Drives the tray icon and its menu on an X display. LinuxShell joins the real window and tray to
 * a test harness; a test sends mouse clicks to the embedded icon or to menu items and reads the
 * outcome from the window's visibility, the quits counter and the harness. Reactions arrive
 * through the event loop, so the tests let it run before they check. The last test needs a display
 * without a tray host and so stays outside the fixture, which starts one.
 */
#include "native_tray_linux.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QQuickWindow>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWidget>
#include <memory>
#include <optional>

#include "l10n/locale_resolution.h"
#include "native_window_linux.h"
#include "services/shell/desktop_shell.h"
#include "tests/qt_printers.h"
#include "tests/shell_test_support.h"
#include "tests/wait_for.h"
#include "x11_test_support.h"

namespace wendlemark {
namespace {

using testing::ElementsAre;

// The shell over the real window and tray, started.
struct LinuxShell {
    // Later members take references to earlier ones: the wrapper to the window, the harness to the
    // wrapper and the tray. Reordering them would hand out references to objects not yet built.
    QQuickWindow window;
    int quits = 0;
    NativeWindowLinux nativeWindow{window, [this] { ++quits; }};
    NativeTrayLinux nativeTray;
    testkit::ShellHarness harness{nativeWindow, nativeTray};
    DesktopShell* shell = harness.shell.get();

    LinuxShell() {
        testkit::waitFor(shell->start());
        // EXPECT, because gtest's fatal ASSERT macros cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QMenu& menu() { return nativeTray.menu(); }

    // The close button of the window, and what follows it.
    void closeWindow() {
        testkit::sendDeleteWindow(window);
        QTest::qWait(0);
    }

    // Qt's XEmbed icon: the widget that the tray host embedded.
    QWidget* embeddedIcon() {
        // Found by class name, since Qt keeps this type private. The result is null when no such
        // widget exists, so check it before clicking.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (QLatin1String(widget->metaObject()->className()) ==
                QLatin1String("QSystemTrayIconSys"))
                return widget;
        }
        return nullptr;
    }

    // Clicks the menu's item with that key, as the user would, and lets the
    // reaction run.
    void clickItem(const QString& key) {
        nativeTray.popUpContextMenu();
        // A failed ASSERT only leaves this helper; the calling test goes on. A key that matches no
        // item clicks nothing, which shows only in the caller's own checks.
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu().isVisible(); }, 5000));
        for (QAction* action : menu().actions()) {
            if (action->data().toString() == key)
                QTest::mouseClick(&menu(), Qt::LeftButton, {},
                                  menu().actionGeometry(action).center());
        }
        menu().hide();
        QTest::qWait(0);
    }

    QStringList menuLabels() {
        QStringList labels;
        for (QAction* action : menu().actions())
            labels << (action->isSeparator() ? QStringLiteral("---") : action->text());
        return labels;
    }
};

class NativeTrayLinuxXvfbTest : public testing::Test {
protected:
    void SetUp() override {
        WENDLEMARK_REQUIRE_X_DISPLAY();
        trayHost.emplace();
    }
    // Runs after the test body's locals are gone, so the host outlasts the icon it embedded.
    void TearDown() override { trayHost.reset(); }

    std::optional<testkit::TrayHost> trayHost;
};

TEST_F(NativeTrayLinuxXvfbTest, PressingTheIconPopsUpTheMenuAndLeavesTheWindowHidden) {
    LinuxShell s;
    ASSERT_TRUE(s.nativeTray.isAvailable());
    EXPECT_EQ(s.nativeTray.trayIcon().toolTip(), "Wendlemark");
    s.closeWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.window.isVisible(); }, 5000))
        << "close to tray must hide the window";
    EXPECT_EQ(s.quits, 0);

    QWidget* icon = s.embeddedIcon();
    ASSERT_NE(icon, nullptr) << "the icon was not embedded in the tray";
    // Both buttons must open the menu, and neither may bring back the window hidden above.
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        SCOPED_TRACE(button == Qt::LeftButton ? "primary button" : "secondary button");
        QTest::mouseClick(icon, button);
        EXPECT_TRUE(QTest::qWaitFor([&] { return s.menu().isVisible(); }, 5000));
        EXPECT_FALSE(s.window.isVisible());
        // Hidden again so that the next round can only see a menu opened by its own click.
        s.menu().hide();
    }
}

TEST_F(NativeTrayLinuxXvfbTest, EachClickableItemReportsItsKey) {
    NativeTrayLinux tray;
    QStringList reported;
    TrayManagerApi api(tray, [] { return appLocalizationsFor(AppLocale::en); });
    api.start(QString::fromLatin1(kTrayIconPath), true,
              [&](const QString& key) { reported << key; });
    api.updateStatus(QStringLiteral("Syncing"));
    QMenu& menu = tray.menu();
    // Clicks every entry, separators and status line included, yet only three keys may come back,
    // in menu order. The menu is opened anew each time because choosing an item closes it.
    for (QAction* action : menu.actions()) {
        tray.popUpContextMenu();
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }, 5000));
        QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(action).center());
        menu.hide();
    }
    QTest::qWait(0);
    EXPECT_THAT(reported, ElementsAre("sync_all", "open", "quit"));
}

TEST_F(NativeTrayLinuxXvfbTest, TheShellReactsToItsItemsInTheLanguageOfTheSetting) {
    LinuxShell s;
    EXPECT_THAT(s.menuLabels(), ElementsAre("Up to date", "---", "Sync all", "Open Wendlemark",
                                            "---", "Quit Wendlemark"));
    s.closeWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.window.isVisible(); }, 5000));

    s.clickItem(QStringLiteral("sync_all"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.harness.syncAllRequests == 1; }, 5000));
    // Starting a sync from the tray leaves the window hidden, unlike "open" below.
    EXPECT_FALSE(s.window.isVisible());
    s.clickItem(QStringLiteral("open"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.window.isVisible(); }, 5000));

    s.harness.locale = AppLocale::de;
    // The changed locale reaches the menu with this call, which must relabel the items as well as
    // the status line.
    s.shell->updateLocalizedStatus(DesktopStatus::syncing);
    EXPECT_THAT(s.menuLabels(), ElementsAre("Wird synchronisiert", "---", "Alle synchronisieren",
                                            "Wendlemark öffnen", "---", "Wendlemark beenden"));
    s.closeWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.window.isVisible(); }, 5000));
    s.clickItem(QStringLiteral("quit"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.quits == 1; }, 5000))
        << "quit must end the application although close to tray is on";
    EXPECT_TRUE(s.shell->isQuitting());
    EXPECT_FALSE(s.window.isVisible());
}

// No tray host on the display: nothing could bring a hidden window back.
TEST(NativeTrayLinuxWithoutTrayXvfbTest, ClosingQuitsAlthoughCloseToTrayIsOn) {
    WENDLEMARK_REQUIRE_X_DISPLAY();
    // With a host running, closing would hide the window instead of quitting, and the test would
    // prove nothing.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "a tray host is running";
    LinuxShell s;
    s.closeWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.quits == 1; }, 5000));
    EXPECT_FALSE(s.window.isVisible());
}

}  // namespace
}  // namespace wendlemark
