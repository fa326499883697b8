// The host's main window with the native services it hands to the
// application, set up in this order: the window with its QML engine; its
// minimum size; its first geometry (a window narrower than 1000 opens at
// 1080 x 700, centred; a wider one keeps its frame); the launch-at-startup
// channel's handler; then the native services (notifications, keychain,
// package information, tray, window control, appearance, folder watching).
#pragma once

#include <QQuickView>
#include <QRect>
#include <QSize>
#include <functional>
#include <memory>

#include "app/host_services.h"

namespace wendlemark {

class FolderWatcherLinux;
class LaunchAtStartupHandlerLinux;
class NativeNotificationsLinux;
class NativeTrayLinux;
class NativeWindowLinux;
class SystemColorSchemeLinux;

// Where a window with frame `loaded` opens on a screen whose available area
// is `available`: narrower than kWideEnoughWidth, it becomes kOpeningSize
// centred ((W - w) / 2 on each axis); otherwise it keeps its frame.
QRect initialWindowGeometry(const QRect& loaded, const QRect& available);

// The application's package information as built.
HostPackageInfo builtPackageInfo();

class MainWindow {
public:
    static constexpr int kWideEnoughWidth = 1000;
    static constexpr QSize kOpeningSize{1080, 700};
    static constexpr QSize kMinimumSize{860, 560};
    // The frame the window has before its set-up.
    static constexpr QSize kLoadedSize{800, 600};

    // `quit` runs once the window has closed for good (the application's
    // quit path).
    MainWindow(QString supportDirectory, std::function<void()> quit);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    QQuickView& view() { return view_; }
    HostServices services();

    // Shows the window and brings it to the front (a later launch asks).
    void raise();

private:
    QQuickView view_;
    QString supportDirectory_;
    std::unique_ptr<LaunchAtStartupHandlerLinux> launchAtStartup_;
    std::unique_ptr<NativeNotificationsLinux> notifications_;
    std::shared_ptr<SecretsBackend> keychain_;
    HostPackageInfo package_;
    std::unique_ptr<NativeTrayLinux> tray_;
    std::unique_ptr<NativeWindowLinux> window_;
    std::unique_ptr<SystemColorSchemeLinux> colorScheme_;
    std::shared_ptr<FolderWatcherLinux> folderWatcher_;
};

}  // namespace wendlemark
