import QtQuick
import Wendlemark.Kit

// A day heading of the compact activity list: 32 high between hairlines,
// no fill, the heading in upper case.
Item {
    id: root

    property Palette colors: NativeColors.current
    property string label
    // Off below a row, whose own hairline is the band's upper line.
    property bool topLine: true

    width: parent ? parent.width : 0
    height: 32

    Hairline {
        visible: root.topLine
        colors: root.colors
        width: root.width
    }
    EyebrowText {
        x: 20
        y: 1
        width: root.width - 40
        height: 30
        verticalAlignment: Text.AlignVCenter
        colors: root.colors
        size: 10
        text: root.label.toUpperCase()
        elide: Text.ElideRight
    }
    Hairline {
        colors: root.colors
        width: root.width
        y: 31
    }
}
