import QtQuick
import Wendlemark.Kit

// A text-only action: the label at 13/600 in accent (inkMuted when
// disabled), centred vertically in a box `height` high, 4 of padding each
// side; wraps when given less width than it needs. Without a tapAction it
// is disabled. In a sheet footer it comes from the scaffold's
// `textAction: { label, onPressed }`; elsewhere:
//
//     TextAction { label: L10n.copyAction; tapAction: copy; height: 48 }
KitButton {
    id: control

    property string label
    property var tapAction: null
    property string controlKey

    objectName: controlKey
    enabled: tapAction !== null && tapAction !== undefined
    text: label
    height: 44
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: height
    leftPadding: 4
    rightPadding: 4
    topPadding: 0
    bottomPadding: 0
    Accessible.name: label
    // Qt 6.4's QML has no function-typed properties, so the action is a var.
    onClicked: if (tapAction) tapAction() // qmllint disable type

    contentItem: Text {
        text: control.label
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
        font.family: Theme.bodyFont
        font.pointSize: KitLayout.points(13)
        font.weight: Font.DemiBold
        color: control.enabled ? control.colors.accent : control.colors.inkMuted
        Accessible.ignored: true
    }
    background: Rectangle {
        color: control.visualFocus ? Kit.alpha(control.colors.accent, Kit.focusOpacity)
             : control.down ? Kit.alpha(control.colors.ink, Kit.pressOpacity)
             : "transparent"
    }
}
