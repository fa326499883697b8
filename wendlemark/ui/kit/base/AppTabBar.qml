pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates
import Wendlemark.Kit

// The compact home's tab bar. `items` are {icon, label}; a tap on any tab,
// the selected one included, calls selectAction(index). currentIndex −1
// selects none.
Rectangle {
    id: root

    property Palette colors: NativeColors.current
    property int currentIndex: -1
    property var selectAction: null
    property var items: []

    width: parent ? parent.width : 0
    implicitHeight: 1 + 12 + 42 + Metrics.bottomInset
    color: colors.canvasBase

    Hairline {
        colors: root.colors
        width: root.width
    }
    Row {
        y: 13
        Repeater {
            model: root.items
            KitButton {
                id: tab
                required property var modelData
                required property int index
                readonly property bool isSelected: index === root.currentIndex
                objectName: "tab-" + index
                width: root.width / Math.max(1, root.items.length)
                height: 42
                padding: 0
                text: modelData.label
                colors: root.colors
                Accessible.checkable: true
                Accessible.checked: isSelected
                // Qt 6.4's QML has no function-typed properties, so the action is a var.
                onClicked: if (root.selectAction) root.selectAction(index) // qmllint disable type

                background: Rectangle {
                    color: tab.visualFocus ? Kit.alpha(root.colors.accent, Kit.focusOpacity)
                                           : "transparent"
                }
                contentItem: Item {
                    Column {
                        anchors.centerIn: parent
                        spacing: 7
                        Icon {
                            objectName: "tab-icon"
                            anchors.horizontalCenter: parent.horizontalCenter
                            name: tab.modelData.icon
                            size: 20
                            color: tab.isSelected ? root.colors.accent : root.colors.inkSecondary
                        }
                        Text {
                            objectName: "tab-label"
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: Math.min(implicitWidth, tab.width - 4)
                            text: tab.modelData.label
                            font.pointSize: KitLayout.points(10.5)
                            font.weight: tab.isSelected ? Font.DemiBold : Font.Normal
                            color: tab.isSelected ? root.colors.ink : root.colors.inkSecondary
                            elide: Text.ElideRight
                            Accessible.ignored: true
                        }
                    }
                }
            }
        }
    }
}
