import QtQuick
import Wendlemark.Kit

// The mark of the control the keyboard is on: a 2-wide accent line just
// inside the control's edge. Over an accent fill, where that line would not
// show, a 1-wide line in onAccent runs inside it. Every kit control shows
// it while it has the keyboard's focus (reached by Tab, an arrow key or a
// shortcut), in both palettes; the pointer never shows it.
//
//     FocusRing { shown: control.visualFocus; filled: control.fill !== null }
Item {
    id: ring

    property Palette colors: NativeColors.current
    property bool shown: false
    // The control is filled with the accent colour.
    property bool filled: false

    objectName: "focus-ring"
    anchors.fill: parent
    visible: shown
    z: 100

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: 2
        border.color: ring.colors.accent
    }
    Rectangle {
        visible: ring.filled
        anchors.fill: parent
        anchors.margins: 3
        color: "transparent"
        border.width: 1
        border.color: ring.colors.onAccent
    }
}
