import QtQuick
import Wendlemark.Kit

// The right-pointing chevron at the end of a tappable row.
Icon {
    property Palette colors: NativeColors.current

    name: "chevron_right"
    size: 13
    color: colors.inkFaint
}
