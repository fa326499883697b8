// The host as the App library's tests play it: an offscreen main window and
// stand-ins for the native services, and the application started over them
// in a support folder of the test's own.
#pragma once

#include <QDir>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/app_main.h"
#include "data/app_database.h"
#include "data/memory_secrets_backend.h"
#include "testing/quiet_folder_watcher.h"
#include "tests/shell_test_support.h"
#include "tests/wait_for.h"
#include "util/sqlite.h"

namespace wendlemark::testkit {

// The tray, keeping the status line of every menu it was given.
class RecordingTray : public FakeTray {
public:
    QStringList statuses;

    void setContextMenu(const QList<TrayMenuItem>& items) override {
        FakeTray::setContextMenu(items);
        statuses << (items.isEmpty() ? QString() : items[0].label);
    }
};

struct AppHarness {
    QTemporaryDir temp;
    QString supportDirectory = temp.path() + QStringLiteral("/data/wendlemark");
    QQuickView view;
    FakeNotifications notifications;
    std::shared_ptr<MemorySecretsBackend> keychain = std::make_shared<MemorySecretsBackend>();
    RecordingTray tray;
    FakeWindow window;
    FakeLaunchChannel channel;
    // The desktop's appearance; none unless a test gives one.
    SystemColorScheme* colorScheme = nullptr;
    std::shared_ptr<QuietFolderWatcher> folderWatcher = std::make_shared<QuietFolderWatcher>();
    HostPackageInfo package{QStringLiteral("Wendlemark"), QStringLiteral("wendlemark"),
                            QStringLiteral("1.4.0"), QStringLiteral("27")};
    std::chrono::milliseconds workerJoinLimit = AppMain::kWorkerJoinLimit;
    // The language setting `system` reads English, whatever the machine's.
    AppStateOptions stateOptions = [] {
        AppStateOptions options;
        options.systemLocale = [] { return std::vector<std::string>{"en-US"}; };
        return options;
    }();
    int loopEnds = 0;
    int exits = 0;
    std::unique_ptr<AppMain> app;

    AppHarness() {
        view.resize(1080, 700);
        window.onDestroy = [this] {
            if (app)
                app->quit();
        };
    }
    ~AppHarness() { app.reset(); }

    HostServices services() {
        return HostServices{
            .view = &view,
            .supportDirectory = supportDirectory,
            .package = package,
            .notifications = &notifications,
            .keychain = keychain,
            .tray = &tray,
            .window = &window,
            .launchAtStartup = &channel,
            .colorScheme = colorScheme,
            .folderWatcher = folderWatcher,
        };
    }

    // Shows the window, as the host does before the entry runs, and starts.
    void start() {
        view.show();
        app = std::make_unique<AppMain>(services(),
                                        AppMain::Options{workerJoinLimit, [this] { ++loopEnds; },
                                                         [this] { ++exits; }, stateOptions});
        app->start();
    }

    // Until the root's first frame (true) or a failure (false).
    bool waitUntilShown(int timeoutMs = 10000) {
        bool shown = false;
        const QMetaObject::Connection c =
            QObject::connect(app.get(), &AppMain::rootShown, [&shown] { shown = true; });
        waitUntil([&] { return shown || app->stage() == AppMain::Stage::failed; }, timeoutMs);
        QObject::disconnect(c);
        return shown;
    }

    // The application database before start-up, as an earlier run left it.
    template <typename Fn>
    void arrangeDatabase(Fn&& fn) {
        QDir().mkpath(supportDirectory);
        AppDatabase db(
            sqlite::Database((supportDirectory + QStringLiteral("/wendlemark.db")).toStdString()));
        fn(db);
        db.close();
    }

    // Until start-up has run as far as it goes.
    bool waitUntilSettled(int timeoutMs = 10000) {
        return waitUntil([this] { return app->stage() != AppMain::Stage::launching; }, timeoutMs);
    }

    QString rootName() const {
        return view.rootObject() ? view.rootObject()->objectName() : QString();
    }
    // The tray menu's status line, empty while there is no menu.
    QString trayStatus() const { return tray.menu.isEmpty() ? QString() : tray.menu[0].label; }

    QString textOf(const char* objectName) const {
        QObject* item = view.rootObject()
                            ? view.rootObject()->findChild<QObject*>(QLatin1String(objectName))
                            : nullptr;
        return item ? item->property("text").toString() : QStringLiteral("<missing>");
    }
};

}  // namespace wendlemark::testkit
