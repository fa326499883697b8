import QtQuick
import Wendlemark.Kit

// A sheet's or panel's title: as a page title, at line height 1.1.
Text {
    property Palette colors: NativeColors.current
    property real size: 24

    color: colors.ink
    font.family: Theme.headingFont
    font.pointSize: KitLayout.points(size)
    font.weight: Font.Bold
    font.letterSpacing: -0.03 * size
    lineHeightMode: Text.FixedHeight
    lineHeight: size * 1.1
}
