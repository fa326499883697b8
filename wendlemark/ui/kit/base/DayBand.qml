import QtQuick
import Wendlemark.Kit

// A day heading across the desktop activity table.
Rectangle {
    id: root

    property Palette colors: NativeColors.current
    property string label

    width: parent ? parent.width : 0
    height: 30
    color: colors.canvasAlt

    EyebrowText {
        x: 30
        width: root.width - 60
        height: 29
        // A fixed box: Qt never makes the last line shorter than natural.
        verticalAlignment: Text.AlignVCenter
        colors: root.colors
        text: root.label
        elide: Text.ElideRight
    }
    Hairline {
        colors: root.colors
        width: root.width
        y: 29
    }
}
