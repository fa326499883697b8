// The application code's entry, which the host runs once its main window
// exists. Start-up, in order, each step finished before the next:
//   1. (the host's QApplication and window are the toolkit's bindings)
//   2. the launch screen becomes the window's root, at once;
// then, in a queued call after the launch screen's first frame, so that it
// paints while the rest runs:
//   3. the window-control component (the host's, ready);
//   4. the application-support folder, created with its parents;
//   5. "wendlemark.db" there, opened and migrated to the current schema;
//   6. the index path, "sync_index.db" beside it (nothing opened);
//   7. the system notifier and the notification service;
//   8. the state (the composition root) over the database, the keychain,
//      the index path and the notification service;
//   9. the desktop shell, started (window set-up, tray, launch at login,
//      notifications, the "Up to date" status);
//  10. the sync coordinator, which arms the stored pairings' schedules;
//  11. the application root replaces the launch screen (the screens reach
//      the state through the module Wendlemark.State), with the tray status
//      bridge beside it.
// A step that fails is logged and ends start-up there: the launch screen
// stays, no schedule runs, and the process lives until the window is closed.
//
// Quitting (the shell's quit, or a close that ends the application) disposes
// of the coordinator, cancels the runs, joins their workers for at most
// kWorkerJoinLimit, closes the database and ends the event loop. A worker
// still running after the limit is logged and the process ends at once
// (after the database is closed), so that nothing stuck can hold it.
//
// Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/host_services.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"

class QQmlComponent;

namespace wendlemark {

class AppDatabase;
class RootModel;
class StateModule;
class HomeActionsSingleton;
class ToolkitLanguage;
class DesktopShell;
class DesktopStatusBridge;
class NotificationService;

class AppMain final : public QObject {
    Q_OBJECT

public:
    enum class Stage { created, launching, running, failed, quitting };

    static constexpr std::chrono::milliseconds kWorkerJoinLimit{10000};

    struct Options {
        std::chrono::milliseconds workerJoinLimit = kWorkerJoinLimit;
        // Ends the event loop at the end of an orderly quit.
        std::function<void()> endEventLoop;
        // Ends the process at once when workers outlive the join limit.
        std::function<void()> exitNow;
        // The application state's replaceable parts (runner, timers, system
        // locale); the platform's by default. Its folder watcher is always
        // the host's.
        AppStateOptions state;
    };

    // The host's window, services and folder must outlive this object.
    // throw ArgumentError (a missing service)
    explicit AppMain(HostServices host);
    AppMain(HostServices host, Options options);
    ~AppMain() override;
    AppMain(const AppMain&) = delete;
    AppMain& operator=(const AppMain&) = delete;

    // Shows the launch screen and queues the rest of start-up. Once only.
    void start();
    // The quit path; also what the host's window calls once it has closed
    // for good.
    void quit();

    Stage stage() const { return stage_; }
    // The first failure of start-up, empty while none.
    QString failure() const { return failure_; }

    std::filesystem::path supportDirectory() const;
    // Set from step 5 on, until quitting closes it.
    AppDatabase* database() const { return database_.get(); }
    // Set from step 8 on, until quitting.
    AppState* state() const { return state_.get(); }
    // Set from step 9 on.
    DesktopShell* shell() const { return shell_.get(); }
    // Set once the application root is shown, until quitting.
    DesktopStatusBridge* statusBridge() const { return bridge_.get(); }

    static std::filesystem::path indexPathIn(const std::filesystem::path& supportDirectory);

signals:
    // The launch screen's first frame.
    void launchScreenShown();
    // The application root's first frame (start-up has finished).
    void rootShown();
    // Start-up stopped at a failing step.
    void startFailed(const QString& error);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showLaunchScreen();
    void runStartup();
    void openStorage();
    void buildNotifications();
    void createState();
    void startShell();
    void startCoordinator();
    void showRoot();
    void releaseState();
    void fail(const QString& step, std::exception_ptr error);
    void afterNextFrame(std::function<void()> fn);
    AppLocalizations localizations() const;
    bool notificationsEnabled() const;

    HostServices host_;
    Options options_;
    // The root's imports, loading in the background while the launch screen
    // shows; dropped once the root is made. The engine owns it.
    QPointer<QQmlComponent> rootImports_;
    Stage stage_ = Stage::created;
    QString failure_;
    std::optional<std::filesystem::path> supportDirectory_;
    std::unique_ptr<AppDatabase> database_;
    std::string indexPath_;
    std::unique_ptr<NotificationService> notifications_;
    std::unique_ptr<AppState> state_;
    // The screens' sheets and detail page for the home sync actions, unless
    // the options bring other dialogs.
    std::shared_ptr<HomeActionsSingleton> homeActions_;
    std::unique_ptr<StateModule> stateModule_;
    std::unique_ptr<RootModel> rootModel_;
    std::unique_ptr<ToolkitLanguage> toolkitLanguage_;
    bool coordinatorStarted_ = false;
    std::unique_ptr<DesktopShell> shell_;
    std::unique_ptr<DesktopStatusBridge> bridge_;
};

}  // namespace wendlemark
