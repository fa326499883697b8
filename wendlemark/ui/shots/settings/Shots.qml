import QtQuick
import QtQuick.Controls
import Wendlemark.Harness
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.Screens
import Wendlemark.State

// The settings section in the home screen, as wide as the home frame
// leaves it: as stored, during an export (busy), with its three choices
// open (compact: their pages; desktop: the dark theme chosen, the language
// list open, a name typed), and with the snack bar of a failed update
// check.
QtObject {
    id: family

    readonly property string screen: "settings"
    readonly property var states: ["main", "busy", "theme", "locale", "device-name", "update-error"]
    readonly property bool compact: true
    property string state: "main"

    function prepare(s) {
        state = s
        Settings.save({ deviceName: "Studio MacBook", launchAtLogin: true, closeToTray: true })
        if (s === "busy")
            Harness.holdNextFile()
    }

    readonly property Component page: Component {
        StackView {
            id: stack
            initialItem: HomeScreen {
                id: home
                initialSection: "settings"
                SnackBars {
                    id: snacks
                    duration: 60000
                }
            }
            // The section is made on its first visit, once the home screen
            // has its size.
            Timer {
                interval: 50
                running: true
                onTriggered: stack.prepare(stack.find(home, "settingsView") as SettingsView,
                                           family.state)
            }
            function prepare(v, state) {
                if (!v)
                    return
                switch (state) {
                case "busy":
                    v.exportSetup()
                    // The setup controls are at the end of the list.
                    bottom.start()
                    break
                case "theme":
                    if (v.compact)
                        v.pickTheme()
                    else
                        v.save("themeMode", Theme.systemDark ? "dark" : "light")
                    break
                case "locale":
                    if (v.compact) {
                        v.pickLocale()
                    } else {
                        const select = stack.find(v, "app-locale")
                        if (select)
                            select.popup.open()
                    }
                    break
                case "device-name":
                    if (v.compact)
                        v.renameDevice()
                    else
                        v.deviceNameText = "  Studio Mac mini  "
                    break
                case "update-error":
                    snacks.show(L10n.updateCheckError)
                    break
                }
            }
            Timer {
                id: bottom
                interval: 50
                onTriggered: {
                    const list = stack.find(home, home.compact ? "settings-compact" : "settings-desktop")
                    if (list)
                        list.contentY = Math.max(0, list.contentHeight - list.height)
                }
            }
            function find(item, name) {
                if (item.objectName === name)
                    return item
                for (let i = 0; i < item.children.length; ++i) {
                    const found = find(item.children[i], name)
                    if (found)
                        return found
                }
                return null
            }
        }
    }
}
