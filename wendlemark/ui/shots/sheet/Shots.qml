import QtQuick
import Wendlemark.Harness
import Wendlemark.Kit
import Wendlemark.Screens

// The delete confirmation of a pairing over a page, on both layouts.
QtObject {
    id: family

    readonly property string screen: "sheet"
    readonly property var states: ["confirm-delete"]
    readonly property bool compact: true
    property string state: "confirm-delete"

    function prepare(s) {
        state = s
    }

    // Only shown: the sheet is never answered.
    readonly property var pairings: [{ id: "p1", name: "Photos" }, { id: "p2", name: "Documents" },
                                     { id: "p3", name: "Music library" }]

    readonly property Component page: Component {
        Rectangle {
            id: pageRoot
            readonly property Palette colors: NativeColors.current
            color: colors.canvasBase

            Column {
                x: 30
                y: 30
                spacing: 12
                ScreenTitleText {
                    text: "Pairings"
                    size: 30
                }
                Repeater {
                    model: family.pairings
                    Text {
                        required property var modelData
                        text: modelData.name
                        color: pageRoot.colors.ink
                    }
                }
            }

            Timer {
                interval: 1
                running: true
                onTriggered: PairingDeletion.run(family.pairings[0], { context: pageRoot })
            }
        }
    }
}
