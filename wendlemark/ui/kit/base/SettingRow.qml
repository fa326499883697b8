import QtQuick
import Wendlemark.Kit

// A compact settings line: label, then the value at the right, then a
// chevron when tappable. One accessibility node: "label: value", a button
// only with a tapAction; then also a Tab stop with the focus ring, tapped
// by Return, Enter and Space.
Item {
    id: root

    property Palette colors: NativeColors.current
    property string label
    property string value
    property bool mono: false
    property bool asAction: false
    property var tapAction: null
    property string controlKey

    objectName: controlKey
    width: parent ? parent.width : 0
    implicitHeight: 48
    activeFocusOnTab: tapAction !== null
    Keys.enabled: tapAction !== null
    Keys.onReturnPressed: function (event) { root._tapByKey(event) }
    Keys.onEnterPressed: function (event) { root._tapByKey(event) }
    Keys.onSpacePressed: function (event) { root._tapByKey(event) }
    Accessible.focusable: tapAction !== null
    Accessible.role: tapAction !== null ? Accessible.Button : Accessible.StaticText
    Accessible.name: value !== "" ? label + ": " + value : label
    // Qt 6.4's QML has no function-typed properties, so the action is a var.
    Accessible.onPressAction: if (tapAction) tapAction() // qmllint disable type

    Rectangle {
        anchors.fill: parent
        color: tap.pressed ? Kit.alpha(root.colors.ink, Kit.pressOpacity)
             : hover.hovered ? Kit.alpha(root.colors.ink, Kit.hoverOpacity)
             : "transparent"
    }
    Hairline {
        colors: root.colors
        width: root.width
    }
    Text {
        id: labelText
        x: 20
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, root.width - 40)
        text: root.label
        font.pointSize: KitLayout.points(14)
        color: root.asAction ? root.colors.accent : root.colors.ink
        elide: Text.ElideRight
        Accessible.ignored: true
    }
    Chevron {
        id: chevron
        visible: root.tapAction !== null
        colors: root.colors
        x: root.width - 20 - width
        anchors.verticalCenter: parent.verticalCenter
    }
    Text {
        objectName: "setting-row-value"
        visible: root.value !== ""
        readonly property real valueEnd: chevron.visible ? chevron.x - 10 : root.width - 20
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, Math.min(implicitWidth, valueEnd - labelText.x - labelText.width - 12))
        x: valueEnd - width
        text: root.value
        horizontalAlignment: Text.AlignRight
        font.family: root.mono ? Theme.monoFont : Theme.bodyFont
        font.pointSize: KitLayout.points(root.mono ? 12.5 : root.asAction ? 12 : 13)
        color: root.colors.inkMuted
        // A translation too long for the room beside the label takes a
        // second line, which the row's height holds.
        wrapMode: Text.WordWrap
        elide: Text.ElideRight
        maximumLineCount: 2
        Accessible.ignored: true
    }
    TapHandler {
        id: tap
        enabled: root.tapAction !== null
        onTapped: root.tapAction() // qmllint disable type
    }
    HoverHandler {
        id: hover
        enabled: root.tapAction !== null
    }
    // The pointer never gives the row the focus: while it has it, the
    // keyboard put it there.
    FocusRing {
        colors: root.colors
        shown: root.activeFocus
    }

    function _tapByKey(event) {
        event.accepted = true
        if (!event.isAutoRepeat)
            tapAction() // qmllint disable type
    }
}
