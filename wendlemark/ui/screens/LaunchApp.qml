import QtQuick

// The launch screen while start-up runs: the logo, the product name and the
// application's version, in the system's colours.
Rectangle {
    id: root

    // The version as the package information reports it; empty when unknown.
    property string version: ""

    color: palette.window

    SystemPalette {
        id: palette
    }

    Column {
        anchors.centerIn: parent
        spacing: 22

        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 46
            height: 46
            source: "qrc:/assets/logo.png"
            sourceSize: Qt.size(92, 92)
            Accessible.ignored: true
        }
        Text {
            objectName: "productName"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Wendlemark"
            font.pixelSize: 23
            font.weight: Font.DemiBold
            font.letterSpacing: -0.92
            color: palette.windowText
        }
    }

    Text {
        objectName: "versionLine"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 54
        text: root.version
        font.family: "monospace"
        font.pointSize: 8
        color: palette.windowText
        opacity: 0.55
    }
}
