import QtQuick
import QtQuick.Controls
import Wendlemark.Kit

// A small square action of a pairing line: a hairline box 28 × 28 with an
// icon, its label as accessible name and tooltip. Without a tapAction it is
// disabled and its icon muted.
KitButton {
    id: control

    property string iconName
    property string label
    property var tapAction: null

    width: 28
    height: 28
    padding: 0
    enabled: tapAction !== null
    text: label
    // Qt 6.4's QML has no function-typed properties, so the action is a var.
    onClicked: if (tapAction) tapAction() // qmllint disable type

    ToolTip.visible: hovered && label !== ""
    ToolTip.text: label
    ToolTip.delay: 500

    contentItem: Item {
        Icon {
            objectName: "ghost-icon"
            anchors.centerIn: parent
            name: control.iconName
            size: 14
            color: control.enabled ? control.colors.ink : control.colors.inkMuted
        }
    }
    background: Rectangle {
        border.width: 1
        border.color: control.colors.hairline
        color: control.visualFocus ? Kit.alpha(control.colors.accent, Kit.focusOpacity)
             : control.down ? Kit.alpha(control.colors.ink, Kit.pressOpacity)
             : control.hovered ? Kit.alpha(control.colors.ink, Kit.hoverOpacity)
             : "transparent"
    }
}
