pragma ComponentBehavior: Bound
import QtQuick
import Wendlemark.Harness
import Wendlemark.Screens

// Onboarding as a first start shows it, and after a setup file that was
// too large.
QtObject {
    id: family

    readonly property string screen: "onboarding"
    readonly property var states: ["start", "error"]
    readonly property bool compact: true
    property string state

    function prepare(state) {
        family.state = state
        if (state === "error") {
            Harness.writeDetailFile("big.json", 2 * 1024 * 1024 + 1, Harness.nowMs)
            Harness.answerNextFile(Harness.detailFolder() + "/big.json")
        }
    }

    readonly property Component page: Component {
        OnboardingScreen {
            Component.onCompleted: {
                if (family.state === "error")
                    importSetup()
            }
        }
    }
}
