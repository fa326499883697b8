/*
 * Tests which screen, section and theme the RootModel offers as the settings change. The model
 * reads a SettingsNotifier that sits on a real database in a temporary directory, and the tests
 * change the settings through the model or directly. Screen changes are announced from the event
 * loop, so they need settle() before they can be counted, while theme changes show at once.
 */
#include "ui/bridge/shared/root_model.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

#include "data/app_database.h"
#include "state/settings_notifier.h"

namespace wendlemark {
namespace {

class RootModelTest : public ::testing::Test {
protected:
    RootModelTest()
        : database_(sqlite::Database(dir_.filePath(QStringLiteral("wendlemark.db")).toStdString())),
          settings_(database_) {}

    // Both futures are ready from the start, one with a version and one with no release, so no
    // test waits on the outside. A second call over the same settings plays a restart.
    std::unique_ptr<RootModel> start() {
        return std::make_unique<RootModel>(
            settings_, [] { return QtFuture::makeReadyFuture(std::string("2.0.1")); },
            [](const std::string&) {
                return QtFuture::makeReadyFuture(std::optional<ReleaseInfo>());
            });
    }

    // The second pass runs what the handlers of the first may have queued.
    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // The order matters: the database file lies in the directory and the notifier uses the
    // database, so they are built in this order and destroyed in reverse.
    QTemporaryDir dir_;
    AppDatabase database_;
    SettingsNotifier settings_;
};

TEST_F(RootModelTest, GetStartedGivesAccountsAndAddAccountInOneChange) {
    auto model = start();
    ASSERT_EQ(model->screen(), QStringLiteral("onboarding"));
    QSignalSpy changes(model.get(), &RootModel::screenChanged);

    ASSERT_TRUE(model->completeOnboarding());
    model->onboardingDone();
    // Nothing before the turn ends: never home on pairings in between.
    EXPECT_EQ(changes.count(), 0);
    settle();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(model->screen(), QStringLiteral("home"));
    EXPECT_EQ(model->initialSection(), QStringLiteral("accounts"));
    EXPECT_TRUE(model->openAddAccount());
    EXPECT_TRUE(settings_.state().onboardingCompleted);

    // A restart opens pairings.
    auto restarted = start();
    EXPECT_EQ(restarted->screen(), QStringLiteral("home"));
    // The accounts section and the open form belong to the earlier model and are not stored, so a
    // new one starts without them.
    EXPECT_EQ(restarted->initialSection(), QStringLiteral("pairings"));
    EXPECT_FALSE(restarted->openAddAccount());
}

TEST_F(RootModelTest, ImportCompletesOnboardingToPairingsAndHomeStays) {
    auto model = start();
    QSignalSpy changes(model.get(), &RootModel::screenChanged);
    settings_.completeOnboarding();  // as a setup import does
    settle();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(model->initialSection(), QStringLiteral("pairings"));
    EXPECT_FALSE(model->openAddAccount());

    // Settings that drop the flag again (a later import) do not bring
    // onboarding back in this run.
    settings_.save(settings_.state().copyWith({.onboardingCompleted = false}));
    // Gives a wrong screen change the chance to arrive before the count below is checked.
    settle();
    EXPECT_EQ(model->screen(), QStringLiteral("home"));
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(RootModelTest, ThemeModeFollowsTheSettings) {
    auto model = start();
    QSignalSpy changes(model.get(), &RootModel::themeModeChanged);
    EXPECT_EQ(model->themeMode(), QStringLiteral("system"));
    settings_.save(settings_.state().copyWith({.themeMode = AppThemeMode::dark}));
    EXPECT_EQ(model->themeMode(), QStringLiteral("dark"));
    // Saving an unrelated setting must not announce the theme again, so the count stays at 1.
    settings_.save(settings_.state().copyWith({.deviceName = std::string("desk")}));
    EXPECT_EQ(changes.count(), 1);
}

}  // namespace
}  // namespace wendlemark
