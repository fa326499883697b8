#pragma once

#include <QFuture>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <string_view>

#include "services/shell/launch_at_startup_plugin_api.h"
#include "services/shell/localizations_source.h"
#include "services/shell/notification_service.h"
#include "services/shell/tray_manager_api.h"
#include "services/shell/window_manager_api.h"
#include "util/enum_names.h"

namespace wendlemark {

// The aggregate status of all pairings that the tray menu shows.
enum class DesktopStatus { noPairings, syncing, needsAttention, syncFailed, upToDate };

inline constexpr std::array<std::string_view, 5> kDesktopStatusNames = {
    "noPairings", "syncing", "needsAttention", "syncFailed", "upToDate"};

constexpr std::string_view toName(DesktopStatus v) {
    return enumName(kDesktopStatusNames, v);
}

// The tray icon's asset.
inline constexpr char kTrayIconPath[] = "assets/tray_icon.png";

// The application's desktop behaviour: the main window's set-up and close
// handling, the tray icon with its menu, launch at login, and the way back
// from a notification to the window. Built and started once; lives until the
// process ends. Main thread only.
//
// Failures: `start` fails with the first failing step (window, tray or launch
// at login; notifications never fail it). The update calls throw what their
// adapter throws. Reactions to the user (menu items, close requests, taps on
// notifications) catch and log their failures: none reaches the event loop.
class DesktopShell {
public:
    struct Parts {
        std::unique_ptr<WindowManagerApi> window;
        std::unique_ptr<TrayManagerApi> tray;
        std::unique_ptr<LaunchAtStartupPluginApi> launchAtStartup;
        // Asks the coordinator to sync every pairing (a manual request).
        std::function<QFuture<void>()> onSyncAll;
        // The current close-to-tray and launch-at-login settings.
        std::function<bool()> closeToTray;
        std::function<bool()> launchAtLogin;
        QString iconPath = QString::fromLatin1(kTrayIconPath);
        bool isTemplate = true;
        LocalizationsSource localizations;
        // Must outlive the shell.
        NotificationService* notifications = nullptr;
    };

    // throw ArgumentError (a missing part)
    explicit DesktopShell(Parts parts);
    ~DesktopShell();
    DesktopShell(const DesktopShell&) = delete;
    DesktopShell& operator=(const DesktopShell&) = delete;

    // In order: the window (close prevention, fixed set-up, then show and
    // focus, not waited for); the tray icon and tool tip; launch at login as
    // the setting says; the notification service, whose taps open the
    // window; the "Up to date" status, which creates the tray menu.
    QFuture<void> start();
    // The status's text in the current language, as updateStatus.
    void updateLocalizedStatus(DesktopStatus status);
    // Rebuilds the tray menu with this status text.
    void updateStatus(const QString& statusText);
    // Registers or unregisters launch at login where the system differs.
    void updateLaunchAtLogin(bool enabled);

    // Set by the menu's quit item, never reset.
    bool isQuitting() const { return quitting_; }

private:
    void handleMenu(const QString& key);
    void handleClose();
    void open();

    Parts parts_;
    bool quitting_ = false;
};

}  // namespace wendlemark
