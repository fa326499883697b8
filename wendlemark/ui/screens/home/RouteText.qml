import QtQuick
import Wendlemark.Kit

// A pairing's route on one line: the direction arrow in accent, then the
// account and remote folder ("?" without an account).
MonoText {
    id: routeText

    property string arrow
    property string route

    size: 11.5
    textFormat: Text.StyledText
    text: "<font color=\"" + colors.accent + "\">" + arrow + " </font>"
          + routeText.route.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    elide: Text.ElideRight
    maximumLineCount: 1
    wrapMode: Text.NoWrap
}
