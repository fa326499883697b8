import QtQuick
import Wendlemark.Kit

// A form field with its label above and optional help below; the field is
// the child and is stretched to the full width.
Column {
    id: root

    property Palette colors: NativeColors.current
    property string label
    property string help
    default property alias field: slot.data

    width: parent ? parent.width : 0

    Text {
        width: root.width
        text: root.label
        font.pointSize: KitLayout.points(12)
        font.letterSpacing: 0.1
        color: root.colors.inkSecondary
        wrapMode: Text.Wrap
    }
    Item {
        width: 1
        height: 6
    }
    Item {
        id: slot
        width: root.width
        height: childrenRect.height
        onChildrenChanged: {
            for (let i = 0; i < children.length; ++i)
                children[i].width = Qt.binding(function () { return slot.width })
        }
    }
    Item {
        visible: root.help !== ""
        width: 1
        height: 6
    }
    Text {
        visible: root.help !== ""
        width: root.width
        text: root.help
        font.pointSize: KitLayout.points(11.5)
        lineHeightMode: Text.FixedHeight
        lineHeight: 11.5 * 1.45
        color: root.colors.inkMuted
        wrapMode: Text.Wrap
    }
}
