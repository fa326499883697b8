import QtQuick
import Wendlemark.Kit

// A label (and help) with a switch at the end. One tap handler over the
// whole row, the switch's own input off, so a tap anywhere toggles once.
// One accessibility node: a toggle labelled with the label, announced as
// disabled without a changeAction. A Tab stop when enabled, with the focus
// ring; Space, Return and Enter toggle it.
Item {
    id: root

    property Palette colors: NativeColors.current
    property string label
    property string help
    property bool value: false
    property var changeAction: null
    property bool topLine: false
    // Negative: the default for topLine.
    property real horizontalPadding: -1
    property real verticalPadding: -1

    readonly property bool active: changeAction !== null
    readonly property real sidePadding: horizontalPadding >= 0 ? horizontalPadding
                                                               : topLine ? 20 : 0
    readonly property real endPadding: verticalPadding >= 0 ? verticalPadding : topLine ? 11 : 8

    width: parent ? parent.width : 0
    implicitHeight: Math.max(44, endPadding * 2 + Math.max(texts.implicitHeight, 26))
    enabled: active
    activeFocusOnTab: true
    Keys.onSpacePressed: function (event) { root._toggleByKey(event) }
    Keys.onReturnPressed: function (event) { root._toggleByKey(event) }
    Keys.onEnterPressed: function (event) { root._toggleByKey(event) }
    Accessible.role: Accessible.CheckBox
    Accessible.focusable: true
    Accessible.checkable: true
    Accessible.checked: value
    Accessible.name: label
    // Qt 6.4's QML has no function-typed properties, so the action is a var.
    Accessible.onToggleAction: if (active) changeAction(!value) // qmllint disable type
    Accessible.onPressAction: if (active) changeAction(!value) // qmllint disable type

    Hairline {
        visible: root.topLine
        colors: root.colors
        width: root.width
    }
    Column {
        id: texts
        x: root.sidePadding
        anchors.verticalCenter: parent.verticalCenter
        width: root.width - 2 * root.sidePadding - 16 - 44
        spacing: 3
        Text {
            objectName: "switch-row-label"
            width: parent.width
            text: root.label
            font.pointSize: KitLayout.points(13)
            color: root.active ? root.colors.ink : root.colors.inkMuted
            wrapMode: Text.Wrap
            Accessible.ignored: true
        }
        Text {
            visible: root.help !== ""
            width: parent.width
            text: root.help
            font.pointSize: KitLayout.points(11)
            lineHeightMode: Text.FixedHeight
            lineHeight: 11 * 1.35
            color: root.colors.inkMuted
            wrapMode: Text.Wrap
            Accessible.ignored: true
        }
    }
    NativeSwitch {
        id: toggle
        objectName: "switch-row-switch"
        x: root.width - root.sidePadding - width
        anchors.verticalCenter: parent.verticalCenter
        colors: root.colors
        value: root.value
        changeAction: root.changeAction
        interactive: false
    }
    TapHandler {
        enabled: root.active
        onTapped: root.changeAction(!root.value) // qmllint disable type
    }
    // The pointer never gives the row the focus: while it has it, the
    // keyboard put it there.
    FocusRing {
        colors: root.colors
        shown: root.activeFocus
    }

    function _toggleByKey(event) {
        event.accepted = true
        if (active && !event.isAutoRepeat)
            changeAction(!value) // qmllint disable type
    }
}
