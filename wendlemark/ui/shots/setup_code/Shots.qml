import QtQuick
import Wendlemark.Harness
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.Screens
import Wendlemark.State

// The setup code page over the demo data: the code with its countdown, a
// setup too large for a code, and a setup that cannot be exported.
QtObject {
    id: family

    readonly property string screen: "setup-code"
    readonly property var states: ["code", "too-large", "error"]
    readonly property bool compact: true
    property string state: "code"

    // `count` rules on the photos pairing, with patterns that compress badly.
    function fillRules(count) {
        let seed = 12345
        const records = []
        for (let i = 0; i < count; ++i) {
            let pattern = "folder-"
            for (let k = 0; k < 24; ++k) {
                seed = (seed * 1103515245 + 12345) % 2147483648
                pattern += "0123456789abcdef"[seed % 16]
            }
            records.push({ id: "rule-" + i, pairingId: "photos", position: i,
                           rule: { action: "exclude", pattern: pattern + "/**",
                                   target: "files", enabled: true } })
        }
        Pairings.of("photos").replaceRules(records)
    }

    function prepare(s) {
        state = s
        // loadDemo starts from a reset: the shot's theme, motion and
        // language are put back.
        const dark = Theme.systemDark
        const motion = Theme.motion
        const language = L10n.localeName
        Harness.loadDemo()
        Harness.setSystemDark(dark)
        Harness.setMotion(motion)
        if (language !== L10n.localeName)
            Harness.setLanguage(language)
        if (s === "too-large")
            fillRules(190)
        else if (s === "error")
            fillRules(201)  // over the limit of a setup document
        else
            fillRules(3)
    }

    readonly property Component page: Component {
        SetupCodeScreen {
            // 0.4 s into the code's period.
            Component.onCompleted: {
                Harness.setNow(Harness.nowMs + 400)
                controller.tick()
            }
        }
    }
}
