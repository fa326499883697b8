pragma ComponentBehavior: Bound
import QtQuick
import Wendlemark.Harness
import Wendlemark.Kit

// A list row's menu, open.
QtObject {
    id: family

    readonly property string screen: "row"
    readonly property var states: ["menu-open"]
    readonly property bool compact: true
    property string state: "menu-open"

    function prepare(s) {
        state = s
    }

    readonly property Component page: Component {
        Rectangle {
            id: pageRoot
            readonly property Palette colors: NativeColors.current
            color: colors.canvasBase

            Column {
                y: 40
                width: parent.width
                Repeater {
                    model: ["Work S3", "Home WebDAV", "Backup SFTP"]
                    HairlineRow {
                        id: row
                        required property string modelData
                        required property int index
                        width: pageRoot.width
                        minHeight: 56
                        Item {
                            width: parent.width
                            height: 56
                            Text {
                                x: 20
                                anchors.verticalCenter: parent.verticalCenter
                                text: row.modelData
                                color: pageRoot.colors.ink
                            }
                            RowMenu {
                                id: menu
                                anchors.right: parent.right
                                anchors.rightMargin: 12
                                anchors.verticalCenter: parent.verticalCenter
                                editAction: function () {}
                                deleteAction: function () {}
                                Timer {
                                    interval: 1
                                    running: row.index === 0
                                    onTriggered: menu.menu.open()
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
