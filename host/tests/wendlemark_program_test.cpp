// The real program, offscreen and on the test's X display with trayer as
// the tray: one instance per support folder, and a lock that a killed
// instance leaves behind is taken over.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <optional>

#include "data/app_database.h"
#include "data/app_settings.h"
#include "program_test_support.h"
#include "util/sqlite.h"
#include "x11_test_support.h"

namespace wendlemark {
namespace {

const QString kShown = QStringLiteral("Launch screen shown");
const QString kOffscreen = QStringLiteral("offscreen");

TEST(WendlemarkProgramUiTest, ASecondLaunchRaisesTheFirstAndExits) {
    testkit::ThrowawayHome home;
    testkit::ProgramRun first(home, kOffscreen);
    ASSERT_TRUE(first.waitForLog(kShown)) << first.log().toStdString();

    testkit::ProgramRun second(home, kOffscreen);
    ASSERT_TRUE(second.waitForExit());
    EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process().exitCode(), 0) << second.log().toStdString();
    EXPECT_TRUE(second.log().contains(QStringLiteral("already running")));
    EXPECT_FALSE(second.log().contains(kShown)) << "no window of its own";
    EXPECT_TRUE(first.waitForLog(QStringLiteral("A later launch asks for the window")));
    EXPECT_EQ(first.process().state(), QProcess::Running);
}

TEST(WendlemarkProgramUiTest, ALaunchAfterAKilledOneStarts) {
    testkit::ThrowawayHome home;
    {
        testkit::ProgramRun killed(home, kOffscreen);
        ASSERT_TRUE(killed.waitForLog(kShown)) << killed.log().toStdString();
        ::kill(pid_t(killed.process().processId()), SIGKILL);
        ASSERT_TRUE(killed.waitForExit());
    }
    ASSERT_TRUE(QFile::exists(home.supportDirectory + QStringLiteral("/wendlemark.lock")))
        << "the killed one left its lock";
    testkit::ProgramRun next(home, kOffscreen);
    ASSERT_TRUE(next.waitForLog(kShown)) << next.log().toStdString();
    EXPECT_FALSE(next.log().contains(QStringLiteral("already running")));
    EXPECT_EQ(next.process().state(), QProcess::Running);
}

// The screens' QML comes compiled with the program: a first start in a fresh
// home, up to the application's first frame, leaves nothing in the QML disk
// cache (a file compiled at run time would be saved there).
TEST(WendlemarkProgramUiTest, AFreshStartCompilesNoQmlAtRunTime) {
    testkit::ThrowawayHome home;
    testkit::ProgramRun run(home, kOffscreen);
    ASSERT_TRUE(run.waitForLog(QStringLiteral("Application shown"))) << run.log().toStdString();
    QStringList compiled;
    QDirIterator cache(home.path + QStringLiteral("/.cache"), {QStringLiteral("*.qmlc")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (cache.hasNext())
        compiled << cache.next();
    EXPECT_TRUE(compiled.isEmpty()) << compiled.join(u'\n').toStdString();
}

// The home screen, which every start after the first opens on, is made of
// the control templates alone: the styled controls and their style load with
// the first page that shows one, after the first frame.
TEST(WendlemarkProgramUiTest, TheHomeScreenShowsBeforeAnyStyledControlIsLoaded) {
    testkit::ThrowawayHome home;
    ASSERT_TRUE(QDir().mkpath(home.supportDirectory));
    {
        AppDatabase db{sqlite::Database(
            (home.supportDirectory + QStringLiteral("/wendlemark.db")).toStdString())};
        db.saveSettings(AppSettings{.deviceName = "test", .onboardingCompleted = true});
    }
    testkit::ProgramRun run(home, kOffscreen);
    ASSERT_TRUE(run.waitForLog(QStringLiteral("Application shown"))) << run.log().toStdString();
    QFile maps(QStringLiteral("/proc/%1/maps").arg(run.process().processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QString mapped = QString::fromLocal8Bit(maps.readAll());
    EXPECT_TRUE(mapped.contains(QStringLiteral("/QtQuick/Templates/")))
        << "the templates are what the home screen is made of";
    EXPECT_FALSE(mapped.contains(QStringLiteral("/QtQuick/Controls/")));
    EXPECT_FALSE(mapped.contains(QStringLiteral("libQt6QuickControls2")));
}

// The program's main window and its tray icon, as the X server lists them.
struct ProgramWindows {
    std::optional<testkit::XTreeWindow> main;
    std::optional<testkit::XTreeWindow> trayIcon;
};

ProgramWindows programWindows() {
    ProgramWindows found;
    for (const testkit::XTreeWindow& window : testkit::windowTree()) {
        if (window.instance != QLatin1String("wendlemark"))
            continue;
        if (window.isTopLevel() && window.name == QLatin1String("Wendlemark"))
            found.main = window;
        else if (window.ancestorNames.contains(QLatin1String("panel")))
            found.trayIcon = window;  // docked in trayer's panel
    }
    return found;
}

class WendlemarkProgramXvfbTest : public ::testing::Test {
protected:
    void SetUp() override {
        WENDLEMARK_REQUIRE_X_DISPLAY();
        tray_.emplace();
    }

    // Waits for the program's window and tray icon.
    ProgramWindows waitForWindows(testkit::ProgramRun& run) {
        EXPECT_TRUE(run.waitForLog(QStringLiteral("Application shown"))) << run.log().toStdString();
        ProgramWindows windows;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                windows = programWindows();
                return windows.main && windows.trayIcon;
            },
            10000))
            << "window found: " << windows.main.has_value()
            << ", tray icon found: " << windows.trayIcon.has_value();
        return windows;
    }

    testkit::ThrowawayHome home_;
    std::optional<testkit::TrayHost> tray_;
};

TEST_F(WendlemarkProgramXvfbTest, OpensItsWindowCentredWithATrayIconAndALaterLaunchShowsIt) {
    testkit::ProgramRun first(home_, QString());
    const ProgramWindows windows = waitForWindows(first);
    ASSERT_TRUE(windows.main && windows.trayIcon);
    // 1080 x 700, centred on the 1920 x 1080 screen xvfb-run is given.
    EXPECT_EQ(windows.main->geometry, QRect(420, 190, 1080, 700));
    EXPECT_TRUE(testkit::isViewable(windows.main->id));

    // With a tray, closing hides the window; a later launch brings it back.
    testkit::sendDeleteWindow(windows.main->id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !testkit::isViewable(windows.main->id); }, 5000))
        << "closing with a tray hides the window";
    testkit::ProgramRun second(home_, QString());
    ASSERT_TRUE(second.waitForExit());
    EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process().exitCode(), 0) << second.log().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return testkit::isViewable(windows.main->id); }, 5000))
        << "the first instance shows its window again";
    EXPECT_EQ(first.process().state(), QProcess::Running);
    const ProgramWindows after = programWindows();
    ASSERT_TRUE(after.main);
    EXPECT_EQ(after.main->id, windows.main->id) << "the second launch made no window of its own";
}

TEST_F(WendlemarkProgramXvfbTest, ALaunchAfterAKilledOneOpensItsWindowAndTrayIcon) {
    std::optional<testkit::ProgramRun> killed(std::in_place, home_, QString());
    const ProgramWindows before = waitForWindows(*killed);
    ASSERT_TRUE(before.main);
    ::kill(pid_t(killed->process().processId()), SIGKILL);
    ASSERT_TRUE(killed->waitForExit());
    killed.reset();

    testkit::ProgramRun next(home_, QString());
    const ProgramWindows windows = waitForWindows(next);
    ASSERT_TRUE(windows.main && windows.trayIcon);
    EXPECT_EQ(windows.main->geometry.size(), QSize(1080, 700));
    EXPECT_FALSE(next.log().contains(QStringLiteral("already running")));
    EXPECT_EQ(next.process().state(), QProcess::Running);
}

}  // namespace
}  // namespace wendlemark
