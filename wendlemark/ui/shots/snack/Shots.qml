pragma ComponentBehavior: Bound
import QtQuick
import Wendlemark.Harness
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.Screens

// Snack bars over the home screen of the demo's world: a failed deletion,
// and the pairing form's refusal of a save with fields left empty, over
// the open form.
QtObject {
    id: family

    readonly property string screen: "snack"
    readonly property var states: ["message", "over-sheet"]
    readonly property bool compact: true
    property string state: "message"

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

            SnackBars {
                id: snacks
                duration: 60000
            }

            // Once the window has its size: a sheet takes its frame from
            // the window when it opens.
            Timer {
                interval: 100
                running: true
                onTriggered: {
                    if (family.state === "over-sheet") {
                        Forms.showPairingForm(home, undefined)
                        snacks.show(L10n.pairingRequiredMessage)
                    } else {
                        snacks.show(L10n.deletePairingError)
                    }
                }
            }
        }
    }
}
