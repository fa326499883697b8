import QtQuick
import Wendlemark.Kit

// The window's content while start-up runs. It reads no settings: the theme
// follows the operating system's appearance. Plain items only: loading the
// standard controls would delay the first frame by a good part of its time.
Rectangle {
    id: app
    objectName: "launchApp"

    // The application's version as the package information gives it; empty
    // while unknown.
    property string version: ""

    color: Theme.blended.canvasBase

    Binding {
        target: app.Window.window
        when: app.Window.window !== null
        property: "color"
        value: Theme.blended.canvasBase
    }

    Component.onCompleted: Theme.applyModeNow("system")

    LaunchScreen {
        anchors.fill: parent
        version: app.version
    }
}
