import QtQuick
import Wendlemark.Kit

// Stand-in for a section whose view is not built yet: its title.
Rectangle {
    property Palette colors: NativeColors.current
    property string title

    color: colors.canvasBase

    Text {
        x: 30
        y: 30
        text: parent.title
        color: parent.colors.inkMuted
        font.family: Theme.headingFont
        font.pointSize: KitLayout.points(26)
        font.weight: Font.Bold
    }
}
