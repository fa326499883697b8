import QtQuick
import Wendlemark.Kit

// A desktop settings line: the label right-aligned in a 180 column, 20 of
// gap, the control in the rest. alignTop puts both at the top (the label
// 11 lower).
Item {
    id: root

    property Palette colors: NativeColors.current
    property string label
    property bool alignTop: false
    default property alias content: slot.data

    readonly property real slotHeight: slot.childrenRect.height
    width: parent ? parent.width : 0
    implicitHeight: Math.max(alignTop ? 11 + labelText.implicitHeight : labelText.implicitHeight,
                             slotHeight)

    Text {
        id: labelText
        width: 180
        y: root.alignTop ? 11 : (root.height - height) / 2
        horizontalAlignment: Text.AlignRight
        text: root.label
        font.pointSize: KitLayout.points(13)
        color: root.colors.inkSecondary
        wrapMode: Text.Wrap
    }
    Item {
        id: slot
        x: 200
        y: root.alignTop ? 0 : (root.height - root.slotHeight) / 2
        width: root.width - 200
        height: root.slotHeight
    }
}
