pragma ComponentBehavior: Bound
import QtQuick
import Wendlemark.Harness
import Wendlemark.Screens
import Wendlemark.State

// The setup-code scanner: without a camera (this machine's), and reading a
// foreign code from a picture feed.
QtObject {
    id: family

    readonly property string screen: "scanner"
    readonly property var states: ["no-camera", "status"]
    readonly property bool compact: true
    property string state: "no-camera"

    function prepare(s) {
        state = s
    }

    readonly property Component page: Component {
        ScanSetupCodeScreen {
            id: scanPage
            scanner: family.state === "status" ? feed : null

            property ImageFeedScanner feed: ImageFeedScanner {
                onStatusChanged: {
                    if (status === CodeScanner.Scanning)
                        showCode("https://example.org/setup", false)
                }
            }
        }
    }
}
