import QtQuick
import Wendlemark.Kit

// An action of a desktop page header: a hairline box 44 high, as wide as
// its icon and label. Without a tapAction it stays opaque but greys its
// icon and label and does nothing.
KitButton {
    id: control

    property string iconName: ""
    property string label
    property var tapAction: null
    property string controlKey

    objectName: controlKey
    enabled: tapAction !== null
    text: label
    implicitHeight: 44
    height: 44
    leftPadding: 16
    rightPadding: 16
    topPadding: 0
    bottomPadding: 0
    implicitWidth: leftPadding + rightPadding + (iconName !== "" ? glyph.implicitWidth + 9 : 0)
                   + caption.implicitWidth
    // Qt 6.4's QML has no function-typed properties, so the action is a var.
    onClicked: if (tapAction) tapAction() // qmllint disable type

    // Its parts measure each other by id, so it is built at once, not deferred.
    contentItem: Item { // qmllint disable deferred-property-id
        Icon {
            id: glyph
            objectName: "header-action-icon"
            visible: control.iconName !== ""
            anchors.verticalCenter: parent.verticalCenter
            name: control.iconName
            size: 15
            color: control.enabled ? control.colors.accent : control.colors.inkMuted
        }
        Text {
            id: caption
            objectName: "header-action-label"
            x: control.iconName !== "" ? glyph.implicitWidth + 9 : 0
            width: parent.width - x
            anchors.verticalCenter: parent.verticalCenter
            text: control.label
            font.pointSize: KitLayout.points(13)
            font.weight: Font.DemiBold
            color: control.enabled ? control.colors.ink : control.colors.inkSecondary
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.ignored: true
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
