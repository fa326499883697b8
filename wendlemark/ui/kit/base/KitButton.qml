import QtQuick
import QtQuick.Templates as T
import Wendlemark.Kit

// What every pressable control of the kit shares: a Tab stop that shows the
// focus ring while the keyboard is on it; Return and Enter press it as
// Space does (and are taken, so that a form's own Return never runs from a
// focused button); the Menu key and Shift+F10 call menuAction where there
// is one; one accessible button named by its text, focusable, its enabled
// state announced (see AccessibleState).
T.AbstractButton {
    id: control

    property Palette colors: NativeColors.current
    // The control is filled with the accent colour (the ring draws inside).
    property bool accentFilled: false
    // Called by the Menu key and Shift+F10; null: those keys go on.
    property var menuAction: null

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.focusable: true

    Keys.onReturnPressed: function (event) { control._press(event) }
    Keys.onEnterPressed: function (event) { control._press(event) }
    Keys.onPressed: function (event) {
        if (control.menuAction !== null && (event.key === Qt.Key_Menu
                || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier)))) {
            event.accepted = true
            // Qt 6.4's QML has no function-typed properties, so the action is a var.
            control.menuAction() // qmllint disable type
        }
    }

    function _press(event) {
        event.accepted = true
        if (enabled && !event.isAutoRepeat)
            clicked()
    }

    FocusRing {
        colors: control.colors
        shown: control.visualFocus
        filled: control.accentFilled
    }
}
