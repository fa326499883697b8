import QtQuick
import Wendlemark.Kit

// Mono text (Geist Mono, whose figures are tabular already): `inkMuted`
// unless given a colour; the font's own line height unless given
// `lineHeightFactor`.
Text {
    property Palette colors: NativeColors.current
    property real size: 12
    // 0: the font's own line height.
    property real lineHeightFactor: 0

    color: colors.inkMuted
    font.family: Theme.monoFont
    font.pointSize: KitLayout.points(size)
    lineHeightMode: lineHeightFactor > 0 ? Text.FixedHeight : Text.ProportionalHeight
    lineHeight: lineHeightFactor > 0 ? size * lineHeightFactor : 1
}
