// Quitting the real program while a run uploads to the WebDAV test server:
// the program is given its database (an account, an on-change pairing over
// a folder of large files) and the account's secret in a keyring of its own,
// a change in the folder starts the run, and closing the window with no tray
// on the display quits it the way the user would.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <chrono>
#include <cstdio>

#include "app/app_main.h"
#include "data/app_database.h"
#include "data/interrupted_run.h"
#include "data/secrets.h"
#include "data/setup_document.h"
#include "program_test_support.h"
#include "remote_targets.h"
#include "services/update/update_service.h"
#include "util/sqlite.h"
#include "x11_test_support.h"

namespace wendlemark {
namespace {

constexpr const char* kAccountId = "acc-webdav";
constexpr const char* kPairingId = "pairing-big";
// Enough that the upload takes seconds on loopback.
constexpr int kFileCount = 6;
constexpr qint64 kFileBytes = qint64(96) << 20;

// Runs the program ("$0") on a private session bus with an unlocked keyring
// holding two items: keys "$1" and "$2", texts in WENDLEMARK_TEST_ITEM_1 and _2.
const QString kKeyringLauncher = QStringLiteral(
    "echo -n throwaway-keyring-password | gnome-keyring-daemon --unlock --components=secrets "
    ">/dev/null 2>&1 || exit 90; "
    "printf %s \"$WENDLEMARK_TEST_ITEM_1\" | secret-tool store --label=Wendlemark "
    "server wendlemark user \"$1\" type plaintext || exit 91; "
    "printf %s \"$WENDLEMARK_TEST_ITEM_2\" | secret-tool store --label=Wendlemark "
    "server wendlemark user \"$2\" type plaintext || exit 91; "
    "unset WENDLEMARK_TEST_ITEM_1 WENDLEMARK_TEST_ITEM_2; exec \"$0\"");

std::string integrityOf(const QString& path) {
    sqlite::Database db(path.toStdString());
    auto st = db.prepare("PRAGMA integrity_check");
    return st.step() ? st.columnText(0) : std::string("<no row>");
}

void writeLargeFile(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray block(1 << 20, '\0');
    for (qsizetype i = 0; i < block.size(); ++i)
        block[i] = char((i * 7919) >> 3);
    for (qint64 written = 0; written < kFileBytes; written += block.size())
        ASSERT_EQ(file.write(block), block.size());
}

// The program's database and keyring item for one on-change pairing of the
// WebDAV test server's account.
class ProgramQuitFixture : public testkit::RemoteTargetFixture, public ::testing::Test {
protected:
    void SetUp() override {
        WENDLEMARK_REQUIRE_X_DISPLAY();
        ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable())
            << "a tray host is running: closing would only hide the window";
        open(ProviderKind::webdav);
        if (IsSkipped() || HasFatalFailure())
            return;
        folder_ = home_.path + QStringLiteral("/Big");
        ASSERT_TRUE(QDir().mkpath(folder_));
        ASSERT_TRUE(QDir().mkpath(home_.supportDirectory));
    }

    void storePairing(const std::string& direction, int concurrency) {
        const ProviderSpec remote = spec();
        AppDatabase db(sqlite::Database(appDatabasePath().toStdString()));
        Account account{
            .id = kAccountId, .label = "Test server", .kind = ProviderKind::webdav, .settings = {}};
        for (const auto& [id, value] : remote.settings)
            account.settings[id] = value;
        db.insertAccount(account);
        // Past the introduction, on the home screen a user quits from.
        AppSettings settings;
        settings.onboardingCompleted = true;
        settings.notificationsEnabled = false;
        db.saveSettings(settings);
        db.insertPairing(Pairing{
            .id = kPairingId,
            .name = "Big files",
            .localPath = folder_.toStdString(),
            .accountId = kAccountId,
            .remotePrefix = remote.remotePrefix,
            .direction = direction,
            .scheduleKind = ScheduleKind::onChange,
            .intervalMinutes = std::nullopt,
            .paused = false,
            .concurrency = concurrency,
        });
        db.close();
        itemText_ = QString::fromStdString(SecretsStore::encodeItem(remote.secrets));
    }
    void TearDown() override { close(); }

    QString appDatabasePath() const {
        return home_.supportDirectory + QLatin1Char('/') +
               QString::fromLatin1(kAppDatabaseFileName.data(), kAppDatabaseFileName.size());
    }

    QProcessEnvironment programEnvironment() const {
        QProcessEnvironment env = home_.environment(QString());
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));  // the launcher's own bus
        env.insert(QStringLiteral("QT_LOGGING_RULES"),
                   QStringLiteral("wendlemark.controller.debug=true"));
        env.insert(QStringLiteral("WENDLEMARK_TEST_ITEM_1"), itemText_);
        // An automatic update check just made: none is due, nothing leaves the machine.
        env.insert(
            QStringLiteral("WENDLEMARK_TEST_ITEM_2"),
            QString::fromStdString(formatSetupTime(
                std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now()))));
        return env;
    }

    std::unique_ptr<testkit::ProgramRun> startProgram() {
        auto run = std::make_unique<testkit::ProgramRun>(
            programEnvironment(), QStringLiteral("dbus-run-session"),
            QStringList{QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                        kKeyringLauncher, QStringLiteral(WENDLEMARK_PROGRAM),
                        QString::fromStdString(SecretsStore::itemKey(kAccountId)),
                        QString::fromLatin1(kLastAutomaticCheckItemKey.data(),
                                            kLastAutomaticCheckItemKey.size())});
        EXPECT_TRUE(run->waitForLog(QStringLiteral("Application shown")))
            << run->log().toStdString();
        return run;
    }

    // A change in the folder: the run starts once the changes have settled.
    void startRun(testkit::ProgramRun& run) {
        {
            QFile trigger(folder_ + QStringLiteral("/trigger.txt"));
            ASSERT_TRUE(trigger.open(QIODevice::WriteOnly));
            trigger.write("go\n");
        }
        const QString started = QStringLiteral("sync of %1 starts").arg(QLatin1String(kPairingId));
        ASSERT_TRUE(run.waitForLog(started, 20000)) << run.log().toStdString();
    }

    // Closes the main window as the user would and waits for the process to
    // end; how long that took.
    static std::optional<testkit::XTreeWindow> mainWindow() {
        std::optional<testkit::XTreeWindow> window;
        for (const testkit::XTreeWindow& w : testkit::windowTree()) {
            if (w.isTopLevel() && w.instance == QLatin1String("wendlemark") &&
                w.name == QLatin1String("Wendlemark"))
                window = w;
        }
        return window;
    }

    qint64 closeAndWait(testkit::ProgramRun& run) {
        const std::optional<testkit::XTreeWindow> window = mainWindow();
        EXPECT_TRUE(window);
        if (!window)
            return -1;
        QElapsedTimer quitting;
        quitting.start();
        testkit::sendDeleteWindow(window->id);
        EXPECT_TRUE(run.waitForExit(15000));
        return quitting.elapsed();
    }

    // The one report the quit left: a failed run that was interrupted.
    void expectOneInterruptedRun() {
        EXPECT_EQ(integrityOf(appDatabasePath()), "ok");
        AppDatabase db(sqlite::Database(appDatabasePath().toStdString()));
        const std::vector<PairingReport> reports = db.listRecentReports();
        ASSERT_EQ(reports.size(), 1u) << "the run the quit stopped is on record";
        EXPECT_EQ(reports[0].report.status, SyncStatus::failed);
        ASSERT_EQ(reports[0].report.failures.size(), 1u);
        EXPECT_EQ(reports[0].report.failures[0].message, kRunInterruptedText);
        EXPECT_GT(reports[0].report.durationMs, 0) << "the quit knows when it stopped the run";
    }

    testkit::ThrowawayHome home_;
    QString folder_;
    QString itemText_;
};

class ProgramQuitXvfbTest : public ProgramQuitFixture {
protected:
    void SetUp() override {
        ProgramQuitFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (int i = 0; i < kFileCount; ++i)
            writeLargeFile(folder_ + QStringLiteral("/part-%1.bin").arg(i));
        // One file at a time: the upload lasts seconds (~4 s here), not one.
        storePairing("push", 1);
    }
};

TEST_F(ProgramQuitXvfbTest, ClosingTheWindowMidUploadEndsTheProcessSoonWithSoundDatabases) {
    const std::unique_ptr<testkit::ProgramRun> program = startProgram();
    ASSERT_FALSE(HasFailure());
    testkit::ProgramRun& run = *program;
    startRun(run);
    ASSERT_FALSE(HasFailure());
    // Past its scan, into the upload.
    QTest::qWait(300);
    const QString ended = QStringLiteral("sync of %1 ended").arg(QLatin1String(kPairingId));
    ASSERT_FALSE(run.log().contains(ended)) << "the upload was over before the quit";
    ASSERT_FALSE(
        run.log().contains(QStringLiteral("sync of %1 failed").arg(QLatin1String(kPairingId))))
        << run.log().toStdString();
    EXPECT_FALSE(run.log().contains(QStringLiteral("automatic update check failed")))
        << "no update check may reach outside";

    const qint64 quitMs = closeAndWait(run);
    ASSERT_FALSE(HasFailure());
    RecordProperty("quitMs", std::to_string(quitMs));
    std::printf("quit during the upload took %lld ms\n", static_cast<long long>(quitMs));
    EXPECT_LE(quitMs, 5000) << "quitting took " << quitMs << " ms";
    EXPECT_EQ(run.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.process().exitCode(), 0) << run.log().toStdString();
    EXPECT_TRUE(run.log().contains(QStringLiteral("Quitting")));
    EXPECT_FALSE(run.log().contains(QStringLiteral("Runs still going")))
        << "the run was joined in time";

    EXPECT_EQ(integrityOf(appDatabasePath()), "ok");
    const QString index =
        QString::fromStdString(AppMain::indexPathIn(home_.supportDirectory.toStdString()).string());
    ASSERT_TRUE(QFile::exists(index));
    EXPECT_EQ(integrityOf(index), "ok");
    expectOneInterruptedRun();
}

// The pull the long runs were seen quitting slowly in: many small files
// from the WebDAV server, several at a time, laid into the server's folder
// directly.
class ProgramQuitPullXvfbTest : public ProgramQuitFixture {
protected:
    static constexpr int kSmallFiles = 50000;

    void SetUp() override {
        ProgramQuitFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const QByteArray data = qgetenv("WENDLEMARK_WEBDAV_DATA_DIR");
        if (data.isEmpty()) {
            GTEST_SKIP() << "WENDLEMARK_WEBDAV_DATA_DIR is not set";
        }
        const QString root = QString::fromLocal8Bit(data) + QLatin1Char('/') +
                             QString::fromStdString(spec().remotePrefix);
        for (int i = 0; i < kSmallFiles; ++i) {
            const QString dir = root + QStringLiteral("/d%1").arg(i / 500);
            if (i % 500 == 0) {
                ASSERT_TRUE(QDir().mkpath(dir));
            }
            QFile file(dir + QStringLiteral("/f%1.txt").arg(i));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(100 + i % 50, char('a' + i % 26)));
        }
        storePairing("pull", 4);
    }

    // How many files the pull has brought down so far.
    int localFileCount() const {
        int n = 0;
        QDirIterator it(folder_, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++n;
        }
        return n;
    }
};

// The detail page open during the pull, as in the long runs where quitting
// took seconds: the window must still answer the close at once.
TEST_F(ProgramQuitPullXvfbTest, QuittingInTheMiddleOfAPullWithTheDetailPageOpenEndsSoon) {
    const std::unique_ptr<testkit::ProgramRun> program = startProgram();
    ASSERT_FALSE(HasFailure());
    testkit::ProgramRun& run = *program;
    startRun(run);
    ASSERT_FALSE(HasFailure());
    // Well into the downloads.
    QElapsedTimer waiting;
    waiting.start();
    while (localFileCount() < 2000 && waiting.elapsed() < 60000)
        QTest::qWait(50);
    ASSERT_GE(localFileCount(), 2000) << run.log().toStdString();

    // The pairing's row, the first of the pairings table, opens its page.
    const std::optional<testkit::XTreeWindow> window = mainWindow();
    ASSERT_TRUE(window);
    const QPoint row = window->geometry.topLeft() + QPoint(320, 169);
    ASSERT_EQ(
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("mousemove"), QString::number(row.x()),
                           QString::number(row.y()), QStringLiteral("click"), QStringLiteral("1")}),
        0);
    QTest::qWait(1500);
    ASSERT_LT(localFileCount(), kSmallFiles) << "the pull was over before the quit";

    const qint64 quitMs = closeAndWait(run);
    ASSERT_FALSE(HasFailure());
    RecordProperty("quitMs", std::to_string(quitMs));
    std::printf("quit during the pull took %lld ms\n", static_cast<long long>(quitMs));
    EXPECT_LE(quitMs, 2000) << "quitting took " << quitMs << " ms";
    EXPECT_EQ(run.process().exitCode(), 0) << run.log().toStdString();
    EXPECT_FALSE(run.log().contains(QStringLiteral("Runs still going")));
    expectOneInterruptedRun();
}

}  // namespace
}  // namespace wendlemark
