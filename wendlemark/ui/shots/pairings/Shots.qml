import QtQuick
import Wendlemark.Harness
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.Screens

// The home screen on its pairings section: the demo's pairings in every
// status, the pointer on the first line, and no pairings at all.
QtObject {
    id: family

    readonly property string screen: "pairings"
    readonly property var states: ["list", "hovered", "empty"]
    readonly property bool compact: true
    property string state

    function prepare(state) {
        family.state = state
        Harness.completeOnboarding()
        if (state === "empty")
            return
        // The demo starts from a reset: the shot's theme and language again.
        const dark = Theme.dark
        const language = L10n.localeName
        Harness.loadDemo()
        Harness.setMotion(false)
        Harness.setLanguage(language)
        Harness.setSystemDark(dark)
    }

    // The pointer rests on the first line, which shows its hover fill and
    // its actions.
    function hoverPoint(width, height) {
        if (state !== "hovered")
            return null
        return width < 640 ? Qt.point(150, 226) : Qt.point(640, 168)
    }

    readonly property Component page: Component {
        HomeScreen {
            id: home
            initialSection: "pairings"
        }
    }
}
