import QtQuick
import Wendlemark.Kit

// The small upper-case label over sections and columns: mono, 10 unless
// given, letters spaced 0.08 × size, line height 1.0, `inkMuted`.
Text {
    property Palette colors: NativeColors.current
    property real size: 10

    color: colors.inkMuted
    font.family: Theme.monoFont
    font.pointSize: KitLayout.points(size)
    font.letterSpacing: 0.08 * size
    font.capitalization: Font.AllUppercase
    lineHeightMode: Text.FixedHeight
    lineHeight: size
}
