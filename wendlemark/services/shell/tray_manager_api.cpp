/*
 * Puts the icon in the tray, builds its menu and passes clicks on by item key. start sets the
 * listener, icon and tool tip but no menu; that comes from updateStatus. Each status change
 * replaces the whole menu, which also picks up a new language.
 */
#include "services/shell/tray_manager_api.h"

#include <utility>

#include "services/shell/product_name.h"
#include "services/shell/shell_log.h"
#include "util/errors.h"

namespace wendlemark {

TrayManagerApi::TrayManagerApi(NativeTray& tray, LocalizationsSource localizations)
    : tray_(tray), localizations_(std::move(localizations)) {
    if (!localizations_)
        throw ArgumentError("The tray needs a message catalogue");
}

TrayManagerApi::~TrayManagerApi() {
    // The tray outlives the adapter, so it must not keep a pointer to it.
    tray_.setListener(nullptr);
}

void TrayManagerApi::start(const QString& iconPath, bool isTemplate,
                           std::function<void(const QString& key)> onMenu) {
    onMenu_ = std::move(onMenu);
    tray_.setListener(this);
    tray_.setIcon(iconPath, isTemplate);
    tray_.setToolTip(QString::fromUtf8(kProductName));
    // Only a warning: start still completes, and isAvailable can be asked again later.
    if (!tray_.isAvailable()) {
        qCWarning(lcShell) << "No system tray is available: closing the window will quit";
    }
}

void TrayManagerApi::updateStatus(const QString& statusText) {
    const AppLocalizations texts = localizations_();
    const auto item = [](const char* key, const QString& label) {
        return TrayMenuItem{QString::fromLatin1(key), label};
    };
    tray_.setContextMenu({
        TrayMenuItem{QString::fromLatin1(tray_menu_keys::kStatus), statusText, false},
        TrayMenuItem::separator(),
        item(tray_menu_keys::kSyncAll, texts.syncAllAction()),
        item(tray_menu_keys::kOpen, texts.openWendlemarkAction()),
        TrayMenuItem::separator(),
        item(tray_menu_keys::kQuit, texts.quitWendlemarkAction()),
    });
}

bool TrayManagerApi::isAvailable() {
    return tray_.isAvailable();
}

void TrayManagerApi::onTrayIconPressed(TrayButton) {
    tray_.popUpContextMenu();
}

// The menu opens on the press, so the release has nothing left to do.
void TrayManagerApi::onTrayIconReleased(TrayButton) {}

void TrayManagerApi::onTrayMenuItemClicked(const QString& key) {
    // Clicks without a key, or before start has set the callback, are dropped.
    if (!key.isEmpty() && onMenu_)
        onMenu_(key);
}

}  // namespace wendlemark
