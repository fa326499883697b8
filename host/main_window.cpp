/*
 * Builds the main window and its Linux services, and hands them to the application as one bundle.
 * `services` gives out the keychain and the folder watcher as shared pointers, but the window and
 * the other services as plain pointers that this object still owns, so their user must be gone
 * before it is destroyed.
 */
#include "main_window.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QScreen>
#include <utility>

#include "data/keychain_secrets_backend.h"
#include "folder_watcher_linux.h"
#include "launch_at_startup_handler_linux.h"
#include "native_notifications_linux.h"
#include "native_tray_linux.h"
#include "native_window_linux.h"
#include "services/shell/product_name.h"
#include "system_color_scheme_linux.h"

namespace wendlemark {

QRect initialWindowGeometry(const QRect& loaded, const QRect& available) {
    // On an available area of 1920 x 1040 at the origin, a window 800 wide opens at ((1920 - 1080)
    // / 2, (1040 - 700) / 2) = (420, 170). A width of exactly 1000 keeps its frame.
    if (loaded.width() >= MainWindow::kWideEnoughWidth)
        return loaded;
    return QRect(centredIn(MainWindow::kOpeningSize, available), MainWindow::kOpeningSize);
}

HostPackageInfo builtPackageInfo() {
    return HostPackageInfo{
        QString::fromLatin1(kProductName),
        QStringLiteral("wendlemark"),
        QStringLiteral(WENDLEMARK_VERSION),
        QStringLiteral(WENDLEMARK_BUILD_NUMBER),
    };
}

MainWindow::MainWindow(QString supportDirectory, std::function<void()> quit)
    : supportDirectory_(std::move(supportDirectory)) {
    view_.setTitle(QString::fromLatin1(kProductName));
    view_.resize(kLoadedSize);
    view_.setMinimumSize(kMinimumSize);
    const QScreen* screen = view_.screen();
    // Without a screen there is no available area to centre in, so the geometry is left as set
    // above.
    if (screen != nullptr)
        view_.setGeometry(initialWindowGeometry(view_.geometry(), screen->availableGeometry()));

    launchAtStartup_ =
        std::make_unique<LaunchAtStartupHandlerLinux>(XdgAutostartEntry::forThisProgram());
    notifications_ = std::make_unique<NativeNotificationsLinux>(QDBusConnection::sessionBus());
    keychain_ = std::make_shared<KeychainSecretsBackend>();
    package_ = builtPackageInfo();
    tray_ = std::make_unique<NativeTrayLinux>();
    // Members are destroyed in reverse order of declaration, so `window_` goes before `view_`, on
    // which it is built.
    window_ = std::make_unique<NativeWindowLinux>(view_, std::move(quit));
    colorScheme_ = std::make_unique<SystemColorSchemeLinux>();
    folderWatcher_ = std::make_shared<FolderWatcherLinux>();
}

MainWindow::~MainWindow() = default;

HostServices MainWindow::services() {
    return HostServices{
        .view = &view_,
        .supportDirectory = supportDirectory_,
        .package = package_,
        .notifications = notifications_.get(),
        .keychain = keychain_,
        .tray = tray_.get(),
        .window = window_.get(),
        .launchAtStartup = launchAtStartup_.get(),
        .colorScheme = colorScheme_.get(),
        .folderWatcher = folderWatcher_,
    };
}

void MainWindow::raise() {
    window_->show();
    window_->focus();
}

}  // namespace wendlemark
