pragma ComponentBehavior: Bound
import QtQuick
import Wendlemark.Harness
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.Screens
import Wendlemark.State

// The filter manager over the demo's photos pairing: no rules, a list with
// every kind of status line, a row half swiped away, the presets sheet, a
// rule row's menu (desktop; the compact layout has none and shows the
// list), and the confirmation before a rule is deleted (asked by the
// Delete key on the desktop, by a swipe past its threshold when compact).
QtObject {
    id: family

    readonly property string screen: "filters"
    readonly property var states: ["empty", "list", "swiping", "presets", "menu", "confirm"]
    readonly property bool compact: true
    readonly property string pairingId: "photos"
    property string state: "list"

    function rule(action, pattern, target, extra) {
        const r = { action: action, pattern: pattern, target: target, enabled: true }
        for (const k in extra || {})
            r[k] = extra[k]
        return r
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
        const rules = s === "empty" ? [] : [
            rule("exclude", "*.tmp", "files"),
            rule("exclude", "node_modules", "folders"),
            rule("include", "renders/*.psd", "files", { minSizeBytes: 500, maxSizeBytes: 10000000 }),
            rule("exclude", "cache/**", "both", { enabled: false }),
            rule("exclude", "exports/*.mov", "files", { modifiedAfterMs: 1704110400000 }),
            rule("exclude", "projects/archive/2019/client-deliverables/final-final/"
                 + "rendered-sequences/shot-0420-take-07-with-a-very-long-name-*.exr", "files"),
        ]
        Pairings.of(pairingId).replaceRules(rules.map(function (r, i) {
            return { id: "rule-" + i, pairingId: pairingId, position: i, rule: r }
        }))
    }

    readonly property Component page: Component {
        FilterManagerScreen {
            id: manager
            pairingId: family.pairingId
            Component.onCompleted: settle.start()
            property Timer settle: Timer {
                interval: 50
                onTriggered: {
                    if (family.state === "presets")
                        manager.addPreset()
                    if (family.state === "swiping") {
                        const row = manager.findRow("rule-1")
                        if (row)
                            row.swipeOffset = -row.width * 0.3
                    }
                    if (family.state === "menu" && !manager.Metrics.compact) {
                        const row = manager.findRow("rule-2")
                        if (row) {
                            row.takeFocus(false)
                            row.openMenu(row.width * 0.35, row.height * 0.6)
                        }
                    }
                    if (family.state === "confirm") {
                        const row = manager.findRow("rule-1")
                        if (row) {
                            if (manager.Metrics.compact)
                                row.swipeOffset = -row.width * 0.45
                            else
                                row.takeFocus(true)
                            manager.askToRemove("rule-1")
                        }
                    }
                }
            }
        }
    }
}
