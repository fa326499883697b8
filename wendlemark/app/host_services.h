// What the host hands to the application code: its main window with the
// QML engine, and the native services through which the application reaches
// the platform. The host creates all of them before the application's entry
// runs and keeps them until the application object is gone.
#pragma once

#include <QString>
#include <memory>

#include "data/secrets_backend.h"
#include "services/platform/folder_watcher.h"
#include "services/platform/launch_at_startup_channel.h"
#include "services/platform/native_notifications.h"
#include "services/platform/native_tray.h"
#include "services/platform/native_window.h"
#include "services/platform/system_color_scheme.h"

class QQuickView;

namespace wendlemark {

// The application's package information, as the platform reports it.
struct HostPackageInfo {
    QString appName;
    QString packageName;
    QString version;
    QString buildNumber;
};

struct HostServices {
    // The main window, shown, with the QML engine that the screens load into.
    QQuickView* view = nullptr;
    // The application-support folder (it need not exist yet).
    QString supportDirectory;
    HostPackageInfo package;
    // The native services, in the order the host registers them.
    NativeNotifications* notifications = nullptr;
    std::shared_ptr<SecretsBackend> keychain;
    NativeTray* tray = nullptr;
    NativeWindow* window = nullptr;
    LaunchAtStartupChannel* launchAtStartup = nullptr;
    // The desktop's appearance; null: the theme takes the system as light.
    SystemColorScheme* colorScheme = nullptr;
    // Watches the folders of the pairings that sync on changes; created on
    // the main thread, whose event loop runs its handlers.
    std::shared_ptr<FolderWatcher> folderWatcher;
};

}  // namespace wendlemark
