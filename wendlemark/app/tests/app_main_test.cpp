// Start-up of the application over a host played by the test: the launch
// screen, the database it opens, and how a failing step leaves things.
#include "app/app_main.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app_test_support.h"
#include "data/app_database.h"
#include "services/platform/system_color_scheme.h"
#include "tests/qt_printers.h"
#include "ui/kit/kit_metrics.h"
#include "ui/kit/kit_setup.h"
#include "ui/kit/theme.h"
#include "util/errors.h"
#include "util/sqlite.h"

namespace wendlemark {
namespace {

namespace fs = std::filesystem;

// Reads the version over a plain connection. Constructing an AppDatabase here would migrate the
// file first, and the test would then see a version that it had just written itself.
int storedUserVersion(const QString& file) {
    sqlite::Database db(file.toStdString());
    return AppDatabase::userVersion(db);
}

// Nothing is awaited between start() and the checks, so start() itself has to load the launch
// screen with both texts in place.
TEST(AppStartUiTest, TheLaunchScreenShowsTheNameAndTheVersionAtOnce) {
    testkit::AppHarness host;
    host.start();
    EXPECT_EQ(host.textOf("productName"), "Wendlemark");
    EXPECT_EQ(host.textOf("versionLine"), "1.4.0") << "the version alone, no build number";
}

TEST(AppStartUiTest, AFreshStartMakesTheDatabaseAtTheCurrentVersion) {
    testkit::AppHarness host;
    host.start();
    // The spy is made after start() has returned. A count of 1 therefore also shows that the
    // signal comes later, from the event loop, and not from within start().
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

// Each row breaks start-up in its own way, and the checks after it are the same for all: the
// stage, one signal, a failure text, the launch screen still up, and no shell or tray menu.
TEST(AppStartUiTest, AFailingStepKeepsTheLaunchScreenAndTheProcess) {
    struct Row {
        const char* what;
        std::function<void(testkit::AppHarness&)> arrange;
    };
    const std::vector<Row> rows = {
        {"a database file that is not SQLite",
         [](testkit::AppHarness& host) {
             // A failing ASSERT inside the lambda returns from the lambda alone. It marks the test
             // as failed, but the row's remaining checks still run.
             ASSERT_TRUE(QDir().mkpath(host.supportDirectory));
             QFile file(host.supportDirectory + QStringLiteral("/wendlemark.db"));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             // The content matters, not just the file's presence: SQLite takes an empty file for a
             // new database, while 4096 bytes without its header are refused at the first read.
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
             // The support folder is "data/wendlemark" inside the temporary folder. With a plain
             // file named "data" in the way, that path cannot be created.
             QFile file(host.temp.path() + QStringLiteral("/data"));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A harness of its own for each row brings a new temporary folder, so the file that one
        // row broke does not reach the next.
        testkit::AppHarness host;
        // Has to come before start(), because start-up must find the broken file or path already
        // there.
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
        // The end is awaited, not read at once, since closing the window may be answered through
        // the event loop. Afterwards the stage has moved on from failed to quitting.
        EXPECT_TRUE(testkit::waitUntil([&] { return host.loopEnds == 1; }));
        EXPECT_EQ(host.app->stage(), AppMain::Stage::quitting);
    }
}

// The id "acc" is the one that storedPairing writes as its accountId. Keep the two equal, or the
// pairings of these tests name an account that does not exist.
Account storedAccount() {
    return Account{"acc",
                   "Account",
                   ProviderKind::webdav,
                   {{"baseUrl", "http://127.0.0.1:1/dav/"}, {"username", "u"}}};
}

// Everything that must differ between pairings is derived from the id: "p1" gives the name
// "Pairing p1", the folder "<folder>/p1" and the prefix "remote/p1". The local folder is not
// created. An interval, when given, must be positive, or insertPairing refuses the pairing; paused
// and concurrency keep the defaults of Pairing.
Pairing storedPairing(const std::string& id, ScheduleKind schedule,
                      std::optional<std::int64_t> intervalMinutes, const QString& folder) {
    Pairing pairing;
    pairing.id = id;
    pairing.name = "Pairing " + id;
    pairing.localPath = (folder + QStringLiteral("/") + QString::fromStdString(id)).toStdString();
    pairing.accountId = "acc";
    pairing.remotePrefix = "remote/" + id;
    pairing.direction = "push";
    pairing.scheduleKind = schedule;
    pairing.intervalMinutes = intervalMinutes;
    return pairing;
}

TEST(AppStartUiTest, TheTrayReadsUpToDateFromTheShellThenNoPairingsFromTheRoot) {
    testkit::AppHarness host;
    host.start();
    ASSERT_TRUE(host.waitUntilShown()) << host.app->failure().toStdString();
    EXPECT_EQ(host.rootName(), "wendlemarkApp");
    EXPECT_EQ(host.app->stage(), AppMain::Stage::running);
    // The root's first frame and the second tray menu are separate events, so the second one is
    // awaited by count. The comparison of the whole list then also fails on a surplus menu that
    // arrived by that time.
    ASSERT_TRUE(testkit::waitUntil([&] { return host.tray.statuses.size() >= 2; }));
    EXPECT_EQ(host.tray.statuses, (QStringList{"Up to date", "No pairings"}));
    const QStringList calls = host.window.calls;
    EXPECT_TRUE(calls.contains("resize 1080x700")) << calls.join(", ").toStdString();
}

// Looks at the schedules at the very moment the root becomes ready. A check made after
// waitUntilShown() could not tell whether the timer was armed before the root or shortly after it.
TEST(AppStartUiTest, AStoredIntervalPairingIsArmedBeforeTheRootAppears) {
    testkit::AppHarness host;
    host.arrangeDatabase([&](AppDatabase& db) {
        db.insertAccount(storedAccount());
        db.insertPairing(storedPairing("p1", ScheduleKind::interval, 15, host.temp.path()));
    });
    // Stays empty if the handler never meets the root, which keeps "the root was not seen" apart
    // from "the root was seen, but nothing was armed".
    std::optional<std::map<std::string, ScheduleRuntime>> atRoot;
    // Connected before start(), or the change could be missed. The launch screen makes the view
    // ready too, so the root's name picks out the right load, and the state is looked at only once
    // that name matches.
    QObject::connect(&host.view, &QQuickView::statusChanged, [&](QQuickView::Status status) {
        if (status == QQuickView::Ready && host.rootName() == "wendlemarkApp" && host.app->state())
            atRoot = host.app->state()->coordinator().scheduleRuntime();
    });
    host.start();
    ASSERT_TRUE(host.waitUntilShown()) << host.app->failure().toStdString();
    ASSERT_TRUE(atRoot.has_value());
    ASSERT_EQ(atRoot->count("p1"), 1u);
    EXPECT_TRUE(atRoot->at("p1").nextRunAtMs.has_value()) << "its interval timer runs";
    ASSERT_TRUE(testkit::waitUntil([&] { return host.tray.statuses.size() >= 2; }));
    EXPECT_EQ(host.tray.statuses.last(), "Up to date") << "an idle pairing";
    // A WebDAV account and its pairing, shown and armed, need no HTTP yet:
    // libcurl and the libraries behind it stay out of the start.
    EXPECT_EQ(dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD), nullptr);
}

// Takes away one service at a time and expects the constructor to throw, before start() is ever
// called. colorScheme has no row, because a host may leave it null.
TEST(AppStartUiTest, AHostThatLacksAServiceIsRefused) {
    struct Row {
        const char* missing;
        std::function<void(HostServices&)> drop;
    };
    const std::vector<Row> rows = {
        {"view", [](HostServices& s) { s.view = nullptr; }},
        {"notifications", [](HostServices& s) { s.notifications = nullptr; }},
        {"keychain", [](HostServices& s) { s.keychain = nullptr; }},
        {"tray", [](HostServices& s) { s.tray = nullptr; }},
        {"window", [](HostServices& s) { s.window = nullptr; }},
        {"launchAtStartup", [](HostServices& s) { s.launchAtStartup = nullptr; }},
        {"folderWatcher", [](HostServices& s) { s.folderWatcher = nullptr; }},
    };
    // One harness serves all rows: services() builds a new struct on each call, so what one row
    // sets to null is back for the next, and the application is never started.
    testkit::AppHarness host;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.missing);
        HostServices services = host.services();
        row.drop(services);
        EXPECT_THROW(AppMain{services}, ArgumentError);
    }
}

TEST(AppStartUiTest, AStoredOnChangePairingIsWatchedThroughTheHostsWatcher) {
    testkit::AppHarness host;
    const Pairing pairing =
        storedPairing("w", ScheduleKind::onChange, std::nullopt, host.temp.path());
    host.arrangeDatabase([&](AppDatabase& db) {
        db.insertAccount(storedAccount());
        db.insertPairing(pairing);
    });
    host.start();
    ASSERT_TRUE(host.waitUntilShown()) << host.app->failure().toStdString();
    // The whole list is compared, so watching a second folder, or the same one twice, would fail
    // as well. Together with `watching` below, this checks both sides: the host's watcher was
    // asked, and the coordinator knows it.
    EXPECT_EQ(host.folderWatcher->watched, std::vector<std::string>{pairing.localPath});
    const auto runtimes = host.app->state()->coordinator().scheduleRuntime();
    ASSERT_EQ(runtimes.count("w"), 1u);
    EXPECT_TRUE(runtimes.at("w").watching);
}

// The bridge over the real state: what reaches the tray and the login item
// when statuses and settings change.
TEST(AppStartUiTest, TheTrayFollowsStatusesAndLanguageAndLaunchAtLoginItsSetting) {
    testkit::AppHarness host;
    host.arrangeDatabase([&](AppDatabase& db) {
        db.insertAccount(storedAccount());
        db.insertPairing(storedPairing("p1", ScheduleKind::manual, std::nullopt, host.temp.path()));
        db.insertPairing(storedPairing("p2", ScheduleKind::manual, std::nullopt, host.temp.path()));
        // The failed report is stored before start-up, so "Sync failed" has to come from the
        // database and not from a run of this process. p2 has never run and counts as idle, and an
        // error outranks idle.
        SyncReport failed;
        failed.pairingId = "p1";
        failed.startedAtMs = 1'700'000'000'000;
        failed.status = SyncStatus::failed;
        failed.failures.push_back(FileFailure{"", "the server went away"});
        db.insertReport("p1", failed);
    });
    host.start();
    ASSERT_TRUE(host.waitUntilShown()) << host.app->failure().toStdString();
    ASSERT_TRUE(testkit::waitUntil([&] { return host.tray.statuses.size() >= 2; }));
    EXPECT_EQ(host.tray.statuses, (QStringList{"Up to date", "Sync failed"}))
        << "the shell's first text, then the pairings' status: the window shows the failed "
           "last run, and so does the tray";
    AppState& state = *host.app->state();
    // Most of the steps below expect that nothing happens, which leaves no condition to wait for.
    // Two passes of the event loop stand in for one: what the first pass queues gets the second.
    const auto settle = [&] {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };
    // Returns just the status lines that the change added. With two lines before and one new menu,
    // mid(2) holds that one line; without a new menu it is empty.
    const auto callsAfter = [&](const std::function<void()>& change) {
        const qsizetype before = host.tray.statuses.size();
        change();
        settle();
        return host.tray.statuses.mid(before);
    };

    // The stored report already makes p1 count as an error, so a recorded error changes neither
    // its kind nor the overall status.
    EXPECT_EQ(callsAfter([&] { state.controllers().controller("p1").recordError("boom"); }),
              QStringList{})
        << "still failed: no rebuild";
    // p2 does change, from idle to error, but the status over both pairings is still "failed".
    // This error also matters for the last step of the test.
    EXPECT_EQ(callsAfter([&] { state.controllers().controller("p2").recordError("again"); }),
              QStringList{});

    // One copy is changed step by step and saved again each time, so every save carries the
    // earlier changes too, and the language stays German to the end.
    AppSettings settings = state.settings().state();
    settings.locale = AppLocale::de;
    EXPECT_EQ(callsAfter([&] { state.settings().save(settings); }),
              QStringList{"Synchronisierung fehlgeschlagen"})
        << "the same status, once, in the new language";
    settings.closeToTray = false;
    settings.notificationsEnabled = false;
    EXPECT_EQ(callsAfter([&] { state.settings().save(settings); }), QStringList{});
    // Still empty at this point: neither start-up nor the saves so far, all with launchAtLogin
    // off, have called the login item.
    EXPECT_TRUE(host.channel.setArguments.isEmpty());

    settings.launchAtLogin = true;
    EXPECT_EQ(callsAfter([&] { state.settings().save(settings); }), QStringList{});
    EXPECT_EQ(host.channel.setArguments.size(), 1);
    EXPECT_TRUE(host.channel.registered);
    // Saves the same settings a second time. Forwarding every save instead of every change would
    // bring the count to 2.
    EXPECT_EQ(callsAfter([&] { state.settings().save(settings); }), QStringList{});
    EXPECT_EQ(host.channel.setArguments.size(), 1) << "unchanged: no call";

    // Once paused, p1 counts as idle. The error recorded for p2 above keeps the total at "failed";
    // without that step the tray would get a new text here.
    EXPECT_EQ(callsAfter([&] { state.pairings().pause("p1"); }), QStringList{})
        << "the list changed, the status did not";
}

// The harness counts two ways out: loopEnds for the ordinary end of the event loop, and exits for
// the immediate end of the process. An orderly quit takes the first and leaves the second alone.
TEST(AppStartUiTest, QuittingStopsTheRunsAndClosesTheDatabaseThenEndsTheLoop) {
    testkit::AppHarness host;
    host.start();
    ASSERT_TRUE(host.waitUntilShown()) << host.app->failure().toStdString();
    // The tray's quit item, as the user clicks it.
    ASSERT_NE(host.tray.listener, nullptr);
    host.tray.listener->onTrayMenuItemClicked(QStringLiteral("quit"));
    ASSERT_TRUE(testkit::waitUntil([&] { return host.loopEnds == 1; }));
    EXPECT_EQ(host.exits, 0);
    EXPECT_EQ(host.app->stage(), AppMain::Stage::quitting);
    EXPECT_EQ(host.app->state(), nullptr);
    EXPECT_EQ(host.app->statusBridge(), nullptr);
    EXPECT_TRUE(host.window.calls.contains("destroy"));
    // A repeated quit() belongs to normal use: the harness sets the window's onDestroy hook to
    // call it as well.
    host.app->quit();
    EXPECT_EQ(host.loopEnds, 1) << "once";
}

TEST(AppStartUiTest, AWorkerThatOutlivesTheLimitEndsTheProcessAtOnce) {
    testkit::AppHarness host;
    // Set before start(), which copies the limit into the options. The short value keeps the test
    // quick, since quit() waits that long for the worker.
    host.workerJoinLimit = std::chrono::milliseconds(50);
    host.start();
    ASSERT_TRUE(host.waitUntilShown()) << host.app->failure().toStdString();
    // Declared after `host`, these locals are destroyed before it, while the worker holds
    // references to them. That is why the test releases the worker and resets the application
    // itself before the scope ends.
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    // The stop token is left unnamed and unused, so a request to stop cannot end this worker; the
    // flag alone does.
    host.app->state()->workers().start("stuck", [&](std::stop_token) {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return release; });
    });
    host.app->quit();
    // In this test the exit callback merely counts, so quit() returns and the checks can run.
    EXPECT_EQ(host.exits, 1);
    EXPECT_EQ(host.loopEnds, 0);
    {
        // The flag changes under the mutex. Otherwise the worker could test it, find it false, and
        // miss the notification before it begins to wait.
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    // The test's own exit returned; the state goes with the application.
    host.app.reset();
}

// A first start shows onboarding, whose actions the application registered.
TEST(AppStartUiTest, AFirstStartShowsOnboardingWithItsActions) {
    testkit::AppHarness host;
    host.start();
    ASSERT_TRUE(host.waitUntilShown()) << host.app->failure().toStdString();
    QObject* screen =
        host.view.rootObject()->findChild<QObject*>(QStringLiteral("onboardingScreen"));
    // An ASSERT, because the lines after it dereference the pointer.
    ASSERT_NE(screen, nullptr);
    EXPECT_NE(screen->property("actions").value<QObject*>(), nullptr);
    EXPECT_NE(screen->findChild<QObject*>(QStringLiteral("onboarding-open-setup")), nullptr);
}

// The desktop's appearance as a host reports it.
class DesktopAppearance : public SystemColorScheme {
public:
    // A plain field without a signal: set it before the application starts, as a later change is
    // announced to nobody.
    bool dark = false;
    bool reduced = false;

    bool isDark() const override { return dark; }
    bool reducedMotion() const override { return reduced; }
    // Stores the value before emitting, so that a listener which asks reducedMotion() gets the new
    // one. It emits even when the value is the same as before.
    void setReduced(bool value) {
        reduced = value;
        emit reducedMotionChanged(value);
    }
};

// What the host says of animations reaches the screens' Metrics at start and
// with every change: sheets and switches move only when the desktop lets
// them.
TEST(AppStartUiTest, MotionFollowsTheDesktop) {
    // Lives outside the inner block on purpose: the harness hands the application a plain pointer
    // to it, so it has to outlast the harness.
    DesktopAppearance appearance;
    appearance.dark = true;
    appearance.reduced = true;
    {
        testkit::AppHarness host;
        // Has to precede start(), where services() copies the pointer.
        host.colorScheme = &appearance;
        host.start();
        ASSERT_TRUE(host.waitUntilShown()) << host.app->failure().toStdString();
        // Fetches the attached object of the root item, creating it if the root has none yet.
        auto* metrics = qobject_cast<MetricsAttached*>(
            qmlAttachedPropertiesObject<Metrics>(host.view.rootObject()));
        ASSERT_NE(metrics, nullptr);
        EXPECT_TRUE(metrics->reducedMotion());
        EXPECT_TRUE(kitTheme().systemDark());
        // Made after start-up has applied the first value, so it counts the two changes below:
        // true to false, and back to true.
        QSignalSpy changes(metrics, &MetricsAttached::reducedMotionChanged);
        appearance.setReduced(false);
        EXPECT_FALSE(metrics->reducedMotion());
        appearance.setReduced(true);
        EXPECT_TRUE(metrics->reducedMotion());
        EXPECT_EQ(changes.count(), 2);
    }
    // The wish is process-wide: the next test starts with animations on.
    setPlatformReducedMotion(false);
    // The theme is shared by the process too, and this start made it dark.
    kitTheme().setSystemDark(false);
}

}  // namespace
}  // namespace wendlemark
