import QtQuick
import Wendlemark.Kit

// A compact row's status, right-aligned: the word, and a detail under it.
Column {
    id: root

    property Palette colors: NativeColors.current
    property string word
    property color color: colors.inkMuted
    property string detail

    spacing: 6
    Text {
        anchors.right: parent.right
        text: root.word
        font.pointSize: KitLayout.points(12)
        font.weight: Font.DemiBold
        color: root.color
    }
    MonoText {
        visible: root.detail !== ""
        anchors.right: parent.right
        colors: root.colors
        size: 11
        text: root.detail
    }
}
