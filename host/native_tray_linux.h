#pragma once

#include <memory>

#include "services/platform/native_tray.h"

class QMenu;
class QSystemTrayIcon;

namespace wendlemark {

// The tray on Linux: a QSystemTrayIcon (XEmbed or StatusNotifierItem,
// whichever the desktop hosts) with one QMenu whose actions carry their keys
// in QAction::data(). No panel recolours a template image here, so the icon
// asset itself must read on light and dark panels. Needs a QApplication.
class NativeTrayLinux final : public NativeTray {
public:
    NativeTrayLinux();
    ~NativeTrayLinux() override;
    NativeTrayLinux(const NativeTrayLinux&) = delete;
    NativeTrayLinux& operator=(const NativeTrayLinux&) = delete;

    void setListener(NativeTrayListener* listener) override;
    bool isAvailable() override;
    // The asset is read from the application's resources (":/" + path).
    // throw StateError (no such asset)
    void setIcon(const QString& assetPath, bool isTemplate) override;
    void setToolTip(const QString& text) override;
    void setContextMenu(const QList<TrayMenuItem>& items) override;
    void popUpContextMenu() override;

    QSystemTrayIcon& trayIcon() { return *icon_; }
    QMenu& menu() { return *menu_; }

private:
    void report(TrayButton button);

    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    NativeTrayListener* listener_ = nullptr;
    // Shown while no tray host was there: Qt embeds such an icon only when
    // it is shown again.
    bool shownWithoutTray_ = false;
};

}  // namespace wendlemark
