import QtQuick
import Wendlemark.Kit

// A SheetButton in the text style: the label alone.
KitButton {
    id: plain

    required property SheetButton owner

    objectName: owner.action.key || ""
    enabled: owner.pressed !== null
    text: owner.action.label || ""
    implicitWidth: Math.ceil(implicitContentWidth) + 24
    implicitHeight: owner.height
    padding: 0
    colors: owner.colors
    // Qt 6.4's QML has no function-typed properties, so the action is a var.
    onClicked: if (owner.pressed) owner.pressed() // qmllint disable type
    contentItem: Text {
        text: plain.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.family: Theme.bodyFont
        font.pointSize: KitLayout.points(13)
        font.weight: Font.DemiBold
        color: plain.enabled ? plain.owner.colors.accent : plain.owner.colors.inkMuted
        elide: Text.ElideRight
        Accessible.ignored: true
    }
    background: Rectangle {
        color: plain.visualFocus ? Kit.alpha(plain.owner.colors.accent, Kit.focusOpacity)
             : plain.down ? Kit.alpha(plain.owner.colors.ink, Kit.pressOpacity)
             : "transparent"
    }
}
