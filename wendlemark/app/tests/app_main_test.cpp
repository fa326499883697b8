// Start-up of the application over a host played by the test: the launch
// screen, the database it opens, and how a failing step leaves things.
#include "app/app_main.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <filesystem>

#include "app_test_support.h"
#include "data/app_database.h"
#include "tests/qt_printers.h"
#include "util/sqlite.h"

namespace wendlemark {
namespace {

namespace fs = std::filesystem;

int storedUserVersion(const QString& file) {
    sqlite::Database db(file.toStdString());
    return AppDatabase::userVersion(db);
}

TEST(AppStartUiTest, TheLaunchScreenShowsTheNameAndTheVersionAtOnce) {
    testkit::AppHarness host;
    host.start();
    EXPECT_EQ(host.textOf("productName"), "Wendlemark");
    EXPECT_EQ(host.textOf("versionLine"), "1.4.0") << "the version alone, no build number";
}

TEST(AppStartUiTest, AFreshStartMakesTheDatabaseAtTheCurrentVersion) {
    testkit::AppHarness host;
    host.start();
    QSignalSpy shown(host.app.get(), &AppMain::launchScreenShown);
    ASSERT_TRUE(host.waitUntilSettled());
    EXPECT_EQ(shown.count(), 1) << "the rest of start-up follows the launch screen's first frame";
    const QString file = host.supportDirectory + QStringLiteral("/wendlemark.db");
    ASSERT_TRUE(QFile::exists(file)) << "the folder is made with its parents";
    EXPECT_EQ(storedUserVersion(file), AppDatabase::kSchemaVersion);
    EXPECT_EQ(AppMain::indexPathIn(host.app->supportDirectory()),
              fs::path(host.supportDirectory.toStdString()) / "sync_index.db");
    EXPECT_FALSE(fs::exists(AppMain::indexPathIn(host.app->supportDirectory())))
        << "the index is opened by the runs, not at start";
}

TEST(AppStartUiTest, AFailingStepKeepsTheLaunchScreenAndTheProcess) {
    struct Row {
        const char* what;
        std::function<void(testkit::AppHarness&)> arrange;
    };
    const std::vector<Row> rows = {
        {"a database file that is not SQLite",
         [](testkit::AppHarness& host) {
             ASSERT_TRUE(QDir().mkpath(host.supportDirectory));
             QFile file(host.supportDirectory + QStringLiteral("/wendlemark.db"));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(QByteArray(4096, 'x'));
         }},
        {"a database whose migration fails",
         [](testkit::AppHarness& host) {
             ASSERT_TRUE(QDir().mkpath(host.supportDirectory));
             sqlite::Database db(
                 (host.supportDirectory + QStringLiteral("/wendlemark.db")).toStdString());
             // Version 3 without the tables that the next steps alter.
             db.exec("PRAGMA user_version = 3");
         }},
        {"a support folder whose parent is a file",
         [](testkit::AppHarness& host) {
             QFile file(host.temp.path() + QStringLiteral("/data"));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        testkit::AppHarness host;
        row.arrange(host);
        host.start();
        QSignalSpy failed(host.app.get(), &AppMain::startFailed);
        ASSERT_TRUE(host.waitUntilSettled());
        EXPECT_EQ(host.app->stage(), AppMain::Stage::failed);
        EXPECT_EQ(failed.count(), 1);
        EXPECT_FALSE(host.app->failure().isEmpty());
        EXPECT_EQ(host.textOf("versionLine"), "1.4.0") << "the launch screen stays";
        EXPECT_EQ(host.app->shell(), nullptr) << "nothing after the failing step";
        EXPECT_TRUE(host.tray.menu.isEmpty());
        EXPECT_EQ(host.loopEnds, 0) << "the process lives";
        EXPECT_EQ(host.exits, 0);

        // Closing the window then ends the application.
        host.view.close();
        EXPECT_TRUE(testkit::waitUntil([&] { return host.loopEnds == 1; }));
        EXPECT_EQ(host.app->stage(), AppMain::Stage::quitting);
    }
}

}  // namespace
}  // namespace wendlemark
