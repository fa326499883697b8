import QtQuick
import Wendlemark.Harness
import Wendlemark.Kit

// The delete confirmation over a page, on both layouts.
QtObject {
    id: family

    readonly property string screen: "sheet"
    readonly property var states: ["confirm-delete"]
    readonly property bool compact: true
    property string state: "confirm-delete"

    function prepare(s) {
        state = s
    }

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
                    model: ["Photos", "Documents", "Music"]
                    Text {
                        required property string modelData
                        text: modelData
                        color: pageRoot.colors.ink
                    }
                }
            }

            Timer {
                interval: 1
                running: true
                onTriggered: Kit.confirmDelete("Delete pairing 'Photos'?",
                                               "Your local folder and the remote stay untouched. "
                                               + "Only the pairing and its activity history are removed.",
                                               "Delete pairing", { context: pageRoot })
            }
        }
    }
}
