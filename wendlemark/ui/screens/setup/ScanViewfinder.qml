pragma ComponentBehavior: Bound
import QtQuick
import Wendlemark.Kit

// The scanner's 268 square frame: the camera view (`content`) on a fixed
// near-black ground with a hairline border, a centre line in `accent` at
// 35 %, and four accent brackets just outside the border.
Item {
    id: finder

    property Palette colors: NativeColors.current
    // Shown inside the frame, filling it, clipped.
    default property alias content: inside.data
    // Whether a camera is looking: without one, the frame draws no scan
    // line over what stands in for the camera.
    property bool scanning: true

    readonly property real bracket: 34
    readonly property real stroke: 2

    width: 268
    height: 268

    Rectangle {
        id: ground
        objectName: "viewfinderGround"
        anchors.fill: parent
        // The same in both themes: the camera's picture reads best on it.
        color: "#191919"
        border.color: "#2A2A2E"
        border.width: 1
        clip: true

        Item {
            id: inside
            anchors.fill: parent
        }
        // The border over the picture.
        Rectangle {
            anchors.fill: parent
            color: "transparent"
            border.color: "#2A2A2E"
            border.width: 1
        }
    }

    Rectangle {
        objectName: "viewfinderCentreLine"
        visible: finder.scanning
        y: 134
        width: parent.width
        height: 1
        color: finder.colors.accent
        opacity: 0.35
    }

    // The brackets: each corner's two outer sides, 1 outside the square.
    Repeater {
        model: [
            { left: true, top: true },
            { left: false, top: true },
            { left: true, top: false },
            { left: false, top: false }
        ]
        delegate: Item {
            required property var modelData
            objectName: "viewfinderBracket"
            x: modelData.left ? -1 : finder.width + 1 - finder.bracket
            y: modelData.top ? -1 : finder.height + 1 - finder.bracket
            width: finder.bracket
            height: finder.bracket

            Rectangle {
                width: parent.width
                height: finder.stroke
                y: parent.modelData.top ? 0 : parent.height - finder.stroke
                color: finder.colors.accent
            }
            Rectangle {
                width: finder.stroke
                height: parent.height
                x: parent.modelData.left ? 0 : parent.width - finder.stroke
                color: finder.colors.accent
            }
        }
    }
}
