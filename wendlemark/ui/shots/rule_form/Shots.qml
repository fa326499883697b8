import QtQuick
import Wendlemark.Harness
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.Screens

// The filter rule form over the filter manager of the demo's photos
// pairing, where it opens: a new rule, an edited one with its conditions, a
// refused save, and the date picker over the form.
QtObject {
    id: family

    readonly property string screen: "rule-form"
    readonly property var states: ["new", "advanced", "error", "date-picker"]
    readonly property bool compact: true
    property string state: "new"

    function prepare(s) {
        state = s
        // The demo starts from a reset: the shot's theme, motion and
        // language again.
        const dark = Theme.systemDark
        const motion = Theme.motion
        const language = L10n.localeName
        Harness.loadDemo()
        Harness.setSystemDark(dark)
        Harness.setMotion(motion)
        if (language !== L10n.localeName)
            Harness.setLanguage(language)
    }

    readonly property var edited: ({
        action: "exclude", pattern: "renders/**/*.exr", target: "files", enabled: true,
        minSizeBytes: 1048576, maxSizeBytes: 250000000,
        modifiedAfterMs: 1704110400000, modifiedBeforeMs: undefined
    })

    readonly property Component page: Component {
        FilterManagerScreen {
            id: pageRoot
            pairingId: "photos"

            property Component shotForm: Component {
                FilterRuleFormSheet {}
            }
            // Once the window has its size: a sheet takes its frame from
            // the window when it opens.
            property Timer shotSettle: Timer {
                interval: 100
                onTriggered: {
                    const edit = family.state === "new" || family.state === "error"
                               ? undefined : Harness.filterRule(family.edited)
                    Sheets.open(pageRoot.shotForm, { edit: edit }, { scrimHeight: 126, context: pageRoot })
                    pageRoot.shotAfter.start()
                }
            }
            property Timer shotAfter: Timer {
                interval: 50
                onTriggered: {
                    const sheets = Sheets.openSheets
                    const content = sheets.length > 0 ? sheets[0].content : null
                    if (!content)
                        return
                    if (family.state === "error")
                        content.submit()
                    if (family.state === "date-picker")
                        content.pickDate(true)
                }
            }
            Component.onCompleted: pageRoot.shotSettle.start()
        }
    }
}
