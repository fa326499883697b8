import QtQuick
import Wendlemark.Harness
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.Screens

// The activity section: the demo's runs of three days (and one of a
// pairing that is gone) and nothing run yet.
QtObject {
    id: family

    readonly property string screen: "activity"
    readonly property var states: ["list", "empty"]
    readonly property bool compact: true
    property string state: "list"

    function prepare(s) {
        state = s
        if (s !== "list")
            return
        family.loadDemo()
        Harness.addReport("retired-7f3a", { startedAtMs: Harness.nowMs - 20 * 60000, durationMs: 2250,
                                            filesTransferred: 4, filesDeleted: 2, status: "ok" })
    }

    // The demo starts from a reset: the shot's appearance and language are
    // put back after it.
    function loadDemo() {
        const dark = Theme.systemDark
        const motion = Theme.motion
        const language = L10n.localeName
        Harness.loadDemo()
        Harness.setSystemDark(dark)
        Harness.setMotion(motion)
        if (language !== L10n.localeName)
            Harness.setLanguage(language)
    }

    // In the home screen, beside its sidebar (or above its tabs), as wide
    // as the user sees it.
    readonly property Component page: Component {
        HomeScreen {
            initialSection: "activity"
        }
    }
}
