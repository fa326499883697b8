import QtQuick
import Wendlemark.Harness
import Wendlemark.Kit

// Snack bars: one over a page, and one over an open sheet.
QtObject {
    id: family

    readonly property string screen: "snack"
    readonly property var states: ["message", "over-sheet"]
    readonly property bool compact: true
    property string state: "message"

    function prepare(s) {
        state = s
    }

    readonly property Component page: Component {
        Rectangle {
            id: pageRoot
            readonly property Palette colors: NativeColors.current
            color: colors.canvasBase

            ScreenTitleText {
                x: 30
                y: 30
                text: "Pairings"
                size: 30
            }

            SnackBars {
                id: snacks
                duration: 60000
            }

            Component {
                id: form
                SheetScaffold {
                    title: "New pairing"
                    actions: [{ label: "Cancel", onPressed: function () {} },
                              { label: "Save", style: SheetActionStyle.filled, flex: 1.4,
                                onPressed: function () {} }]
                    SheetSection {
                        title: "Folder"
                        Text {
                            text: "~/Documents"
                            color: pageRoot.colors.ink
                        }
                    }
                }
            }

            Timer {
                interval: 1
                running: true
                onTriggered: {
                    if (family.state === "over-sheet") {
                        Sheets.open(form, {}, { context: pageRoot })
                        snacks.show("Fill in the required fields: local folder, account.")
                    } else {
                        snacks.show("Die Verknüpfung konnte nicht gelöscht werden. Versuchen Sie es erneut.")
                    }
                }
            }
        }
    }
}
