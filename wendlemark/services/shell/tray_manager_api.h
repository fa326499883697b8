#pragma once

#include <QString>
#include <functional>

#include "services/platform/native_tray.h"
#include "services/shell/localizations_source.h"

namespace wendlemark {

// The keys of the tray menu's items.
namespace tray_menu_keys {
inline constexpr char kStatus[] = "status";
inline constexpr char kSyncAll[] = "sync_all";
inline constexpr char kOpen[] = "open";
inline constexpr char kQuit[] = "quit";
}  // namespace tray_menu_keys

// The desktop shell's adapter for the tray icon and its menu. Main thread
// only; every call may throw what the platform throws.
class TrayManagerApi : private NativeTrayListener {
public:
    // `tray` must outlive the adapter.
    TrayManagerApi(NativeTray& tray, LocalizationsSource localizations);
    ~TrayManagerApi() override;
    TrayManagerApi(const TrayManagerApi&) = delete;
    TrayManagerApi& operator=(const TrayManagerApi&) = delete;

    // Registers for the tray's events, sets the icon and the product name as
    // tool tip. From then on a press on the icon with either button pops the
    // menu up, and a clicked menu item calls `onMenu` with its key.
    void start(const QString& iconPath, bool isTemplate,
               std::function<void(const QString& key)> onMenu);
    // Rebuilds the whole menu in the current language: the status text
    // (disabled), a separator, "sync_all", "open", a separator, "quit".
    void updateStatus(const QString& statusText);
    // Whether a tray host shows the icon now.
    bool isAvailable();

private:
    void onTrayIconPressed(TrayButton button) override;
    void onTrayIconReleased(TrayButton button) override;
    void onTrayMenuItemClicked(const QString& key) override;

    NativeTray& tray_;
    LocalizationsSource localizations_;
    std::function<void(const QString& key)> onMenu_;
};

}  // namespace wendlemark
