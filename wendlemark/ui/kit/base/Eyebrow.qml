import QtQuick
import Wendlemark.Kit

// A compact settings group's title: a hairline above, the text in upper
// case, 20 at the sides and 8 above and below.
Item {
    id: root

    property Palette colors: NativeColors.current
    property string text

    width: parent ? parent.width : 0
    implicitHeight: 1 + 8 + label.height + 8

    Hairline {
        colors: root.colors
        width: root.width
    }
    EyebrowText {
        id: label
        x: 20
        y: 9
        width: root.width - 40
        colors: root.colors
        text: root.text
        elide: Text.ElideRight
    }
}
