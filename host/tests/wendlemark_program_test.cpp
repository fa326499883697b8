// The real program, offscreen: one instance per support folder, and a lock
// that a killed instance leaves behind is taken over.
#include <gtest/gtest.h>
#include <signal.h>

#include <QFile>

#include "program_test_support.h"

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

}  // namespace
}  // namespace wendlemark
