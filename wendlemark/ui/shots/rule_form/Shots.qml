import QtQuick
import Wendlemark.Kit
import Wendlemark.Screens

// The filter rule form: a new rule, an edited one with its conditions, a
// refused save, and the date picker over the form.
QtObject {
    id: family

    readonly property string screen: "rule-form"
    readonly property var states: ["new", "advanced", "error", "date-picker"]
    readonly property bool compact: true
    property string state: "new"

    function prepare(s) {
        state = s
    }

    readonly property var edited: ({
        action: "exclude", pattern: "renders/**/*.exr", target: "files", enabled: true,
        minSizeBytes: 1048576, maxSizeBytes: 250000000,
        modifiedAfterMs: 1704110400000, modifiedBeforeMs: undefined
    })

    readonly property Component page: Component {
        Rectangle {
            id: pageRoot
            color: NativeColors.current.canvasBase

            Component {
                id: form
                FilterRuleFormSheet {}
            }
            Timer {
                id: settle
                interval: 50
                onTriggered: {
                    const edit = family.state === "new" || family.state === "error"
                               ? undefined : family.edited
                    Sheets.open(form, { edit: edit }, { scrimHeight: 126, context: pageRoot })
                    after.start()
                }
            }
            Timer {
                id: after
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
            Component.onCompleted: settle.start()
        }
    }
}
