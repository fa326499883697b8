pragma ComponentBehavior: Bound
import QtQuick
import Wendlemark.Kit

// A table's header line: the columns' titles in upper case at the x of
// the table's shared TableLayout, inside 30 of side padding, a line above
// (topColor, else hairline) and a hairline below. Each title offers the
// layout its width.
Item {
    id: root

    property Palette colors: NativeColors.current
    property TableLayout layout
    property var topColor: null

    width: parent ? parent.width : 0
    implicitHeight: 28

    Rectangle {
        width: root.width
        height: 1
        color: root.topColor !== null ? root.topColor : root.colors.hairline
    }
    Repeater {
        model: root.layout ? root.layout.columns : []
        EyebrowText {
            id: title
            required property var modelData
            required property int index
            objectName: "table-title-" + index
            x: 30 + (root.layout.offsets[index] || 0)
            y: 1
            width: root.layout.widths[index] || 0
            height: root.height - 2
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: modelData.alignEnd ? Text.AlignRight : Text.AlignLeft
            colors: root.colors
            text: modelData.label || ""
            elide: Text.ElideRight
            maximumLineCount: 1
            // A title shows whole: its column is never narrower than it
            // where the table has the room.
            function offer() {
                if (root.layout)
                    root.layout.offer(index, implicitWidth)
            }
            onImplicitWidthChanged: offer()
            Component.onCompleted: offer()
            Connections {
                target: root.layout
                function onColumnsChanged() { title.offer() }
            }
        }
    }
    Hairline {
        colors: root.colors
        width: root.width
        y: root.height - 1
    }
}
