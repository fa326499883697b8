/*
 * Checks the window wrapper on an X display, both through Qt and through xwininfo and xprop, which
 * report what the X server holds. Each test shows the window maximised and then lets
 * WindowManagerApi set it up over NativeWindowLinux. Closing has two outcomes: a request only
 * raises closeEvents, while destroy() ends in the quits callback.
 */
#include "native_window_linux.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>

#include "services/shell/window_manager_api.h"
#include "tests/qt_printers.h"
#include "x11_test_support.h"

namespace wendlemark {
namespace {

class NativeWindowLinuxXvfbTest : public testing::Test {
protected:
    void SetUp() override { WENDLEMARK_REQUIRE_X_DISPLAY(); }

    // The main window as the host has it when start-up runs, set up by the
    // shell's window adapter.
    void startShellWindow() {
        // Gives api.start a maximised state to undo; the first test checks that it does.
        window.setWindowStates(Qt::WindowMaximized);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        api.start([this] { ++closeEvents; });
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Keep this order: native holds on to the window and api is built over native.
    QQuickWindow window;
    int quits = 0;
    NativeWindowLinux native{window, [this] { ++quits; }};
    WindowManagerApi api{native};
    int closeEvents = 0;
};

TEST_F(NativeWindowLinuxXvfbTest, TheFixedSetUpLeavesMaximisedAndCentresTheWindow) {
    const QSize screen = window.screen()->size();
    // The expected position follows from the screen size: (1920 - 1080) / 2 = 420 and (1080 - 700)
    // / 2 = 190.
    ASSERT_EQ(screen, QSize(1920, 1080)) << "run under xvfb-run -s '-screen 0 1920x1080x24'";
    startShellWindow();

    EXPECT_EQ(window.windowStates(), Qt::WindowNoState);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.geometry() == QRect(420, 190, 1080, 700); }))
        << window.geometry().x() << "," << window.geometry().y() << " " << window.geometry().width()
        << "x" << window.geometry().height();
    const QString info = testkit::describeWindow(QStringLiteral("xwininfo"), window);
    EXPECT_TRUE(info.contains(QStringLiteral("Absolute upper-left X:  420")) &&
                info.contains(QStringLiteral("Absolute upper-left Y:  190")) &&
                info.contains(QStringLiteral("Width: 1080")) &&
                info.contains(QStringLiteral("Height: 700")))
        << info.toStdString();
    const QString hints = testkit::describeWindow(QStringLiteral("xprop"), window,
                                                  {QStringLiteral("WM_NORMAL_HINTS")});
    EXPECT_TRUE(hints.contains(QStringLiteral("program specified minimum size: 860 by 560")))
        << hints.toStdString();
}

TEST_F(NativeWindowLinuxXvfbTest, ACloseRequestKeepsTheWindowUntilItIsDestroyed) {
    startShellWindow();
    testkit::sendDeleteWindow(window);
    // Waiting for the first request to be counted keeps it apart from the second one below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return closeEvents == 1; }, 5000));
    window.close();  // Qt's own close request takes the same road
    ASSERT_TRUE(QTest::qWaitFor([&] { return closeEvents == 2; }, 5000));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(testkit::describeWindow(QStringLiteral("xwininfo"), window)
                    .contains(QStringLiteral("Map State: IsViewable")));
    EXPECT_EQ(quits, 0);

    // Takes effect before it returns, so the checks below need no waiting. It must not count as
    // another close request, so closeEvents stays at 2.
    api.destroy();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(closeEvents, 2) << "closing for good is no close request";
}

TEST_F(NativeWindowLinuxXvfbTest, OpeningAfterHidingShowsAndFocusesTheWindow) {
    startShellWindow();
    api.hide();
    EXPECT_FALSE(window.isVisible());
    api.show();
    api.focus();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    // Hiding and showing again must keep the size that the set-up gave the window.
    EXPECT_EQ(window.size(), QSize(1080, 700));
}

}  // namespace
}  // namespace wendlemark
