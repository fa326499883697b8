import QtQuick
import QtQuick.Controls
import Wendlemark.Harness
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.Screens
import Wendlemark.State

// The settings section: as stored, during an export (busy), and with its
// three choices open (compact: their pages; desktop: the dark theme
// chosen, the language list open, a name typed).
QtObject {
    id: family

    readonly property string screen: "settings"
    readonly property var states: ["main", "busy", "theme", "locale", "device-name"]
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
            initialItem: SettingsView {
                id: view
            }
            Component.onCompleted: {
                const v = view
                switch (family.state) {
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
                        // The view builds its layout once it is complete.
                        Qt.callLater(function () {
                            const select = stack.find(v, "app-locale")
                            if (select)
                                select.popup.open()
                        })
                    }
                    break
                case "device-name":
                    if (v.compact)
                        v.renameDevice()
                    else
                        v.deviceNameText = "  Studio Mac mini  "
                    break
                }
            }
            Timer {
                id: bottom
                interval: 50
                onTriggered: {
                    const list = stack.find(view, view.compact ? "settings-compact" : "settings-desktop")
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
