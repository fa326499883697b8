import QtQuick
import Wendlemark.Harness
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.Screens
import Wendlemark.State

// The delete confirmation of a pairing over the home screen of the demo's
// world, on both layouts.
QtObject {
    id: family

    readonly property string screen: "sheet"
    readonly property var states: ["confirm-delete"]
    readonly property bool compact: true
    property string state: "confirm-delete"

    function prepare(s) {
        state = s
        // The demo starts from a reset: the shot's theme, motion and
        // language again.
        const dark = Theme.systemDark
        const motion = Theme.motion
        const language = L10n.localeName
        Harness.completeOnboarding()
        Harness.loadDemo()
        Harness.setSystemDark(dark)
        Harness.setMotion(motion)
        if (language !== L10n.localeName)
            Harness.setLanguage(language)
    }

    readonly property Component page: Component {
        HomeScreen {
            id: home
            initialSection: "pairings"

            // Only shown: the sheet is never answered. Opened once the
            // window has its size.
            Timer {
                interval: 100
                running: true
                onTriggered: PairingDeletion.run(Pairings.of(Pairings.ids[0]).record, { context: home })
            }
        }
    }
}
