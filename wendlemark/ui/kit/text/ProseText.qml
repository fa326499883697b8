import QtQuick
import Wendlemark.Kit

// Running text: body family, 12.5 unless given, line height 1.6,
// `inkMuted`, wrapped.
Text {
    property Palette colors: NativeColors.current
    property real size: 12.5

    color: colors.inkMuted
    font.family: Theme.bodyFont
    font.pointSize: KitLayout.points(size)
    lineHeightMode: Text.FixedHeight
    lineHeight: size * 1.6
    wrapMode: Text.Wrap
}
