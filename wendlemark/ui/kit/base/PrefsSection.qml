import QtQuick
import Wendlemark.Kit

// A desktop settings group's title: hairline, 14, the title, 12.
Item {
    id: root

    property Palette colors: NativeColors.current
    property string title

    width: parent ? parent.width : 0
    implicitHeight: 1 + 14 + label.height + 12

    Hairline {
        colors: root.colors
        width: root.width
    }
    EyebrowText {
        id: label
        y: 15
        width: root.width
        colors: root.colors
        text: root.title
        elide: Text.ElideRight
    }
}
