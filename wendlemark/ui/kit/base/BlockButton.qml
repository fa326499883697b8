import QtQuick
import Wendlemark.Kit

// A full-width flat button. With a fill it is a filled box without a
// border (label onAccent unless textColor), else an outline in borderColor
// or hairline (label ink). Without a tapAction it is half transparent,
// inert, and announced as disabled. The keys and the focus ring are
// KitButton's.
KitButton {
    id: control

    property string label
    property var tapAction: null
    // Colours; null: none.
    property var fill: null
    property var borderColor: null
    property var textColor: null
    property string controlKey
    // The width that shows the whole label, for a layout that gives the
    // button more room when a translation needs it.
    readonly property real naturalWidth: Math.ceil(contentItem.implicitWidth) + leftPadding
                                         + rightPadding

    objectName: controlKey
    enabled: tapAction !== null
    opacity: enabled ? 1 : 0.5
    text: label
    width: parent ? parent.width : implicitWidth
    implicitHeight: 44
    height: implicitHeight
    leftPadding: 12
    rightPadding: 12
    topPadding: 0
    bottomPadding: 0
    accentFilled: fill !== null
    // Qt 6.4's QML has no function-typed properties, so the action is a var.
    onClicked: if (tapAction) tapAction() // qmllint disable type

    contentItem: Text {
        objectName: "block-button-label"
        text: control.label
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pointSize: KitLayout.points(14)
        font.weight: Font.DemiBold
        color: control.textColor !== null ? control.textColor
             : control.fill !== null ? control.colors.onAccent : control.colors.ink
        elide: Text.ElideRight
        maximumLineCount: 1
        Accessible.ignored: true
    }
    background: Rectangle {
        color: control.fill !== null ? control.fill : "transparent"
        border.width: control.fill !== null ? 0 : 1
        border.color: control.borderColor !== null ? control.borderColor : control.colors.hairline
        Rectangle {
            anchors.fill: parent
            anchors.margins: parent.border.width
            color: control.visualFocus ? Kit.alpha(control.colors.accent, Kit.focusOpacity)
                 : control.down ? Kit.alpha(control.colors.ink, Kit.pressOpacity)
                 : control.hovered ? Kit.alpha(control.colors.ink, Kit.hoverOpacity)
                 : "transparent"
        }
    }
}
