import QtQuick
import Wendlemark.Kit

// What an empty list shows, centred in its space: icon, title, body.
Item {
    id: root

    property Palette colors: NativeColors.current
    property string icon
    property string title
    property string body

    implicitHeight: column.implicitHeight

    Column {
        id: column
        anchors.centerIn: parent
        width: root.width - 80
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: root.icon
            size: 26
            color: root.colors.inkFaint
        }
        Item {
            width: 1
            height: 18
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.title
            font.pointSize: KitLayout.points(15)
            font.weight: Font.DemiBold
            color: root.colors.ink
            wrapMode: Text.Wrap
        }
        Item {
            width: 1
            height: 8
        }
        ProseText {
            width: parent.width
            colors: root.colors
            horizontalAlignment: Text.AlignHCenter
            text: root.body
        }
    }
}
