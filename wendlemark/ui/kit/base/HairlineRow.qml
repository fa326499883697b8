import QtQuick
import Wendlemark.Kit

// A row with a hairline below (and above with topLine). Only with a
// tapAction does it highlight under the pointer, take clicks and announce
// itself as a button; a click on a button inside the row stays that
// button's own (the row's click area lies under the content).
Item {
    id: root

    property Palette colors: NativeColors.current
    property var tapAction: null
    property bool topLine: false
    property real minHeight: 44
    property real padding: 0
    property real leftPadding: padding
    property real rightPadding: padding
    property real topPadding: padding
    property real bottomPadding: padding
    property string semanticLabel
    readonly property bool hovered: hover.hovered
    default property alias content: body.data

    width: parent ? parent.width : 0
    implicitHeight: Math.max(minHeight, topPadding + body.childrenRect.height + bottomPadding)
    Accessible.role: tapAction !== null ? Accessible.Button : Accessible.NoRole
    Accessible.name: semanticLabel
    Accessible.ignored: tapAction === null
    Accessible.onPressAction: if (tapAction) tapAction()

    Rectangle {
        anchors.fill: parent
        color: root.hovered ? root.colors.canvasAlt : "transparent"
    }
    MouseArea {
        objectName: "hairline-row-tap"
        anchors.fill: parent
        enabled: root.tapAction !== null
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: root.tapAction()
    }
    HoverHandler {
        id: hover
        enabled: root.tapAction !== null
    }
    Item {
        id: body
        x: root.leftPadding
        y: root.topPadding
        width: root.width - root.leftPadding - root.rightPadding
        height: root.height - root.topPadding - root.bottomPadding
    }
    Hairline {
        visible: root.topLine
        colors: root.colors
        width: root.width
    }
    Hairline {
        colors: root.colors
        width: root.width
        y: root.height - 1
    }
}
