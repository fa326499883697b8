import QtQuick
import Wendlemark.Kit

// The line under the pairings: the next scheduled run and the watched
// folders; no space at all when there is neither.
Item {
    property alias colors: line.colors
    property alias size: line.size
    property alias text: line.text

    height: line.text === "" ? 0 : line.implicitHeight + 32

    MonoText {
        id: line
        objectName: "pairings-next-run"
        visible: text !== ""
        y: 16
        width: parent.width
        // The next run and the watched folders on a second line where a
        // translation needs it.
        wrapMode: Text.WordWrap
        elide: Text.ElideRight
        maximumLineCount: 2
    }
}
