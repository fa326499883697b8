import QtQuick
import Wendlemark.Kit

// A page title: heading family, bold, letters tightened by 0.03 × size,
// line height 1.05, `ink`.
Text {
    property Palette colors: NativeColors.current
    property real size: 28

    color: colors.ink
    font.family: Theme.headingFont
    font.pointSize: KitLayout.points(size)
    font.weight: Font.Bold
    font.letterSpacing: -0.03 * size
    lineHeightMode: Text.FixedHeight
    lineHeight: size * 1.05
}
