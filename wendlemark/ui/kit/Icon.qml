import QtQuick
import Wendlemark.Kit

// A Material Icons glyph, named by its ligature ("sync", "folder").
Text {
    property string name
    property real size: 18

    text: name
    font.family: Theme.iconFont
    font.pixelSize: size
    Accessible.ignored: true
}
