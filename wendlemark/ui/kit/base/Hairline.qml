import QtQuick
import Wendlemark.Kit

// A 1-pixel separator across the full width.
Rectangle {
    property Palette colors: NativeColors.current

    width: parent ? parent.width : 0
    implicitHeight: 1
    height: 1
    color: colors.hairline
    Accessible.ignored: true
}
