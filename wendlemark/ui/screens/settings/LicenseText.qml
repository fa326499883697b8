import QtQuick
import Wendlemark.Kit

// An open notice's text. It keeps its own line breaks; a line wider than
// the page wraps, at a space where it has one.
MonoText {
    objectName: "license-text"
    width: parent ? parent.width : 0
    size: 11
    textFormat: Text.PlainText
    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
}
