import QtQuick
import Wendlemark.Harness
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.Screens

// The accounts section: the demo's accounts of every kind, the same with an
// account that came with an imported setup (its credentials not on this
// device), and no accounts at all.
QtObject {
    id: family

    readonly property string screen: "accounts"
    readonly property var states: ["list", "imported", "empty"]
    readonly property bool compact: true
    property string state: "list"

    function prepare(s) {
        state = s
        if (s === "list" || s === "imported")
            family.loadDemo()
        if (s === "imported")
            Harness.storeImportedAccount({ id: "imported-office", label: "Office archive", kind: "webdav",
                                           settings: { baseUrl: "https://files.office.example/dav/",
                                                       username: "ann" } })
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
            initialSection: "accounts"
        }
    }
}
