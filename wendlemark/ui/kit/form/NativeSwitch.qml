import QtQuick
import Wendlemark.Kit

// A small on/off switch: a 44 × 26 place, drawn at 72 % about the middle
// of its right edge. A tap calls changeAction(!value); without one it is
// drawn at 40 %, inert and announced as disabled. It keeps no state: the
// screen changes `value`. On its own (interactive) it is a Tab stop with the
// focus ring, toggled by Space, Return and Enter.
Item {
    id: root

    property Palette colors: NativeColors.current
    property bool value: false
    property var changeAction: null
    // Off when an enclosing row takes the taps.
    property bool interactive: true
    property string label

    readonly property bool active: changeAction !== null
    readonly property int duration: Metrics.reducedMotion ? 0 : 180
    // Ease-out, as CSS's.
    readonly property var easeOut: [0, 0, 0.58, 1, 1, 1]

    implicitWidth: 44
    implicitHeight: 26
    width: 44
    height: 26
    opacity: active ? 1 : 0.4
    enabled: active
    activeFocusOnTab: interactive
    Keys.enabled: interactive
    Keys.onSpacePressed: function (event) { root._toggleByKey(event) }
    Keys.onReturnPressed: function (event) { root._toggleByKey(event) }
    Keys.onEnterPressed: function (event) { root._toggleByKey(event) }
    Accessible.role: Accessible.CheckBox
    Accessible.focusable: interactive
    Accessible.checkable: true
    Accessible.checked: value
    Accessible.name: label
    Accessible.ignored: !interactive
    // Qt 6.4's QML has no function-typed properties, so the action is a var.
    Accessible.onToggleAction: if (active) changeAction(!value) // qmllint disable type
    Accessible.onPressAction: if (active) changeAction(!value) // qmllint disable type

    Item {
        id: drawn
        width: 44
        height: 26
        transform: Scale {
            origin.x: 44
            origin.y: 13
            xScale: 0.72
            yScale: 0.72
        }
        Rectangle {
            id: track
            objectName: "switch-track"
            anchors.fill: parent
            radius: 13
            color: root.value ? Kit.alpha(root.colors.accent, 0.45) : root.colors.hairline
            Behavior on color {
                ColorAnimation {
                    duration: root.duration
                    easing.type: Easing.Bezier
                    easing.bezierCurve: root.easeOut
                }
            }
        }
        Rectangle {
            id: knob
            objectName: "switch-knob"
            x: root.value ? 44 - 3 - 20 : 3
            y: 3
            width: 20
            height: 20
            radius: 10
            color: root.value ? root.colors.accent : root.colors.knob
            Behavior on x {
                NumberAnimation {
                    duration: root.duration
                    easing.type: Easing.Bezier
                    easing.bezierCurve: root.easeOut
                }
            }
            Behavior on color {
                ColorAnimation {
                    duration: root.duration
                }
            }
        }
    }
    TapHandler {
        enabled: root.active && root.interactive
        onTapped: root.changeAction(!root.value) // qmllint disable type
    }
    // The pointer never gives the switch the focus: while it has it, the
    // keyboard put it there.
    FocusRing {
        anchors.fill: undefined
        x: 44 * 0.28 - 3
        y: 13 - 26 * 0.36 - 3
        width: 44 * 0.72 + 6
        height: 26 * 0.72 + 6
        colors: root.colors
        shown: root.activeFocus
    }

    function _toggleByKey(event) {
        event.accepted = true
        if (active && !event.isAutoRepeat)
            changeAction(!value) // qmllint disable type
    }
}
