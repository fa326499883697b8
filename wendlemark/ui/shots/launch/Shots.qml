import QtQuick
import Wendlemark.Screens

// The launch screen as start-up shows it.
QtObject {
    readonly property string screen: "launch"
    readonly property var states: ["default"]
    readonly property bool compact: true

    function prepare(state) {}

    readonly property Component page: Component {
        LaunchApp {
            version: "2.0.1"
        }
    }
}
