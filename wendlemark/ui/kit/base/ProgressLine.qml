import QtQuick
import Wendlemark.Kit

// How much of a run has moved: a thin track in the hairline colour with the
// part done (`value`, 0 to 1) filled in the accent colour. Not shown while
// `value` is below 0 (nothing to measure). Two items only: a list of many
// rows makes one per row.
Rectangle {
    id: root

    property Palette colors: NativeColors.current
    property real value: -1

    implicitHeight: 4
    visible: value >= 0
    Fit.whole: true
    radius: height / 2
    color: colors.hairline
    Accessible.role: Accessible.ProgressBar

    Rectangle {
        objectName: "progressFill"
        height: parent.height
        width: Math.round(parent.width * Math.max(0, Math.min(1, root.value)))
        radius: height / 2
        color: root.colors.accent
    }
}
