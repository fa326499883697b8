import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n

// The back control of a compact page: a left chevron in a 44 × 44 tap area.
// The page places it 12 to the left of its line start.
KitButton {
    id: control

    property var tapAction: null
    property real iconSize: 20

    width: 44
    height: 44
    padding: 0
    text: L10n.backSemantics
    // Qt 6.4's QML has no function-typed properties, so the action is a var.
    onClicked: if (tapAction) tapAction() // qmllint disable type

    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            name: "chevron_left"
            size: control.iconSize
            color: control.colors.accent
        }
    }
    background: Rectangle {
        color: control.visualFocus ? Kit.alpha(control.colors.accent, Kit.focusOpacity)
             : control.down ? Kit.alpha(control.colors.ink, Kit.pressOpacity)
             : control.hovered ? Kit.alpha(control.colors.ink, Kit.hoverOpacity)
             : "transparent"
    }
}
