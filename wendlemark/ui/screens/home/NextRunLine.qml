import QtQuick
import Wendlemark.Kit

// The line under the pairings: the next scheduled run and the watched
// folders; no space at all when there is neither.
Item {
    id: root

    property alias colors: line.colors
    property alias size: line.size
    property alias text: line.text

    // Set when the text's lines change, not bound to them: reading a
    // wrapped text's height lays it out, which a list's footer does while
    // it is being placed.
    height: 0
    function fit() {
        height = line.text === "" ? 0 : line.implicitHeight + 32
    }

    MonoText {
        id: line
        onImplicitHeightChanged: root.fit()
        onTextChanged: root.fit()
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
