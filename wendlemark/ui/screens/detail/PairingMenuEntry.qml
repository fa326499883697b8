import QtQuick
import QtQuick.Controls
import Wendlemark.Kit
import Wendlemark.L10n

// An entry of the page's menu, 40 high.
MenuItem {
    id: entry
    property Palette colors: NativeColors.current
    property color textColor: colors.ink
    implicitHeight: 40
    height: 40
    contentItem: Text {
        leftPadding: 12
        rightPadding: 12
        text: entry.text
        verticalAlignment: Text.AlignVCenter
        font.family: Theme.bodyFont
        font.pointSize: KitLayout.points(13)
        color: entry.textColor
        elide: Text.ElideRight
    }
    background: Rectangle {
        color: entry.highlighted ? Kit.alpha(entry.colors.ink, Kit.hoverOpacity) : "transparent"
    }
}
