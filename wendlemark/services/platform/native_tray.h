// The tray (menu-bar) icon with its menu, as the platform's tray component
// offers it. The host implements it; the desktop shell drives it only through
// TrayManagerApi.
#pragma once

#include <QList>
#include <QString>

namespace wendlemark {

// One entry of the tray menu: an item with a key, a label and an enabled
// state, or a separator.
struct TrayMenuItem {
    QString key;
    QString label;
    bool enabled = true;
    bool isSeparator = false;

    static TrayMenuItem separator() { return {QString(), QString(), false, true}; }
};

enum class TrayButton { primary, secondary };

// Told about the icon and the menu. Calls arrive on the main thread; a clicked
// item is reported from a later turn of the event loop than the click.
class NativeTrayListener {
public:
    virtual ~NativeTrayListener() = default;
    virtual void onTrayIconPressed(TrayButton button) = 0;
    virtual void onTrayIconReleased(TrayButton button) = 0;
    // The key of the clicked item of the current menu; separators and
    // disabled items are never reported.
    virtual void onTrayMenuItemClicked(const QString& key) = 0;
};

// Main thread only; any call may throw when the platform refuses it.
class NativeTray {
public:
    virtual ~NativeTray() = default;

    // The one listener (none to unregister). It must outlive its
    // registration.
    virtual void setListener(NativeTrayListener* listener) = 0;
    // Whether a tray host shows the icon now. Without one, nothing of the
    // application remains reachable once its window is hidden.
    virtual bool isAvailable() = 0;
    // The icon, from the application's asset path ("assets/tray_icon.png");
    // a template image is one the platform may recolour to suit its panel.
    // Shows the icon.
    virtual void setIcon(const QString& assetPath, bool isTemplate) = 0;
    virtual void setToolTip(const QString& text) = 0;
    // Replaces the whole menu.
    virtual void setContextMenu(const QList<TrayMenuItem>& items) = 0;
    // Pops the menu up at the icon without bringing the application to the
    // front; nothing when it is already open.
    virtual void popUpContextMenu() = 0;
};

}  // namespace wendlemark
