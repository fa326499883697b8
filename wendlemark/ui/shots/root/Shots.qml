import QtQuick
import Wendlemark.Harness
import Wendlemark.Screens

// The application root: the update notice over the home screen.
QtObject {
    readonly property string screen: "root"
    readonly property var states: ["update-notice"]
    readonly property bool compact: true

    function prepare(state) {
        Harness.completeOnboarding()
        Harness.setRelease("2.1.0")
    }

    readonly property Component page: Component {
        WendlemarkApp {
            model: Harness.createRootModel()
        }
    }
}
