import QtQuick
import Wendlemark.Harness
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.Screens

// The home screen on its pairings section: the demo's pairings in every
// status, the actions of the first line revealed, and no pairings at all.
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

    readonly property Component page: Component {
        HomeScreen {
            id: home
            initialSection: "pairings"
            // The keyboard on the first line's actions reveals them as the
            // pointer over the line does.
            Timer {
                id: reveal
                running: family.state === "hovered"
                interval: 20
                repeat: true
                onTriggered: {
                    const list = home.findList()
                    const first = list && list.itemAtIndex(0)
                    if (first && first.revealActions) {
                        first.revealActions()
                        reveal.stop()
                    }
                }
            }
            function findList() {
                const stack = [home]
                while (stack.length > 0) {
                    const item = stack.pop()
                    if (item.objectName === "pairings-list")
                        return item
                    for (let i = 0; i < item.children.length; ++i)
                        stack.push(item.children[i])
                }
                return null
            }
        }
    }
}
