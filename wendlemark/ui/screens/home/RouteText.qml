import QtQuick
import Wendlemark.Kit

// A pairing's route on one line: the direction arrow in accent, then the
// account and remote folder ("?" without an account), cut with an ellipsis.
Item {
    id: routeText

    property Palette colors: NativeColors.current
    property string arrow
    property string route

    implicitWidth: arrowText.implicitWidth + routeLine.implicitWidth
    implicitHeight: routeLine.implicitHeight

    MonoText {
        id: arrowText
        colors: routeText.colors
        size: 11.5
        color: routeText.colors.accent
        text: routeText.arrow + " "
    }
    MonoText {
        id: routeLine
        x: arrowText.implicitWidth
        width: routeText.width - x
        colors: routeText.colors
        size: 11.5
        text: routeText.route
        elide: Text.ElideRight
        Fit.elides: Fit.Route
        maximumLineCount: 1
        wrapMode: Text.NoWrap
    }
}
