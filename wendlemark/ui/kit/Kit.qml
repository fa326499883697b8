pragma Singleton
import QtQuick
import Wendlemark.Kit

// The text roles of the design and the few colours that are the same in
// both brightnesses. Every other colour comes from a palette.
QtObject {
    // Colours that never follow the palette.
    readonly property QtObject fixed: QtObject {
        // The launch emblem's squares and cross.
        readonly property color emblemOuter: "#232325"
        readonly property color emblemMiddle: "#26262A"
        readonly property color emblemInner: "#2A2A2E"
        // The switch's knob when on.
        readonly property color knobOn: "#FFFFFF"
    }

    // The text roles (pixel sizes; weights 600 where the design raises
    // them, else the regular face). Headings use the heading family.
    readonly property QtObject text: QtObject {
        readonly property font displayLarge: Qt.font({ family: Theme.headingFont, pixelSize: 57 })
        readonly property font displayMedium: Qt.font({ family: Theme.headingFont, pixelSize: 45 })
        readonly property font displaySmall: Qt.font({ family: Theme.headingFont, pixelSize: 36 })
        readonly property font headlineLarge: Qt.font({ family: Theme.headingFont, pixelSize: 26 })
        readonly property font headlineMedium: Qt.font({ family: Theme.headingFont, pixelSize: 22 })
        readonly property font headlineSmall: Qt.font({ family: Theme.headingFont, pixelSize: 18 })
        readonly property font titleLarge: Qt.font({ family: Theme.headingFont, pixelSize: 15, weight: Font.DemiBold })
        readonly property font titleMedium: Qt.font({ family: Theme.bodyFont, pixelSize: 13, weight: Font.DemiBold })
        readonly property font titleSmall: Qt.font({ family: Theme.bodyFont, pixelSize: 12, weight: Font.DemiBold })
        readonly property font bodyLarge: Qt.font({ family: Theme.bodyFont, pixelSize: 13 })
        readonly property font bodyMedium: Qt.font({ family: Theme.bodyFont, pixelSize: 13 })
        readonly property font bodySmall: Qt.font({ family: Theme.bodyFont, pixelSize: 11 })
        readonly property font labelLarge: Qt.font({ family: Theme.bodyFont, pixelSize: 13, weight: Font.DemiBold })
        readonly property font labelMedium: Qt.font({ family: Theme.bodyFont, pixelSize: 11 })
        readonly property font labelSmall: Qt.font({ family: Theme.bodyFont, pixelSize: 11 })
    }

    // Figures that line up in columns in the body family.
    readonly property string tabularFont: "Inter Tabular"

    // Feedback overlays of pressable controls, over their own background.
    readonly property real hoverOpacity: 0.04
    readonly property real pressOpacity: 0.06
    readonly property real focusOpacity: 0.12

    // `c` at opacity `a`.
    function alpha(c, a) {
        return Qt.rgba(c.r, c.g, c.b, a)
    }
}
