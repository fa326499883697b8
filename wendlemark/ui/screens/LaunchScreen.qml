import QtQuick
import Wendlemark.Kit

// The launch screen: an emblem of outlined squares and a cross at the
// page's top-left, with the logo, the product name and the version.
Rectangle {
    id: page
    objectName: "launchScreen"

    property Palette colors: NativeColors.current
    property string version: ""

    color: colors.canvasBase

    // As large as the largest square, cut down to the page along an axis
    // where the page is smaller; every layer is centred in it.
    Item {
        id: group
        objectName: "launchEmblem"
        width: Math.min(600, page.width)
        height: Math.min(600, page.height)
        clip: true

        LaunchSquare {
            anchors.centerIn: parent
            width: group.width
            height: group.height
            borderColor: Kit.fixed.emblemOuter
        }
        LaunchSquare {
            anchors.centerIn: parent
            width: 424
            height: 424
            borderColor: Kit.fixed.emblemMiddle
        }
        LaunchSquare {
            anchors.centerIn: parent
            width: 248
            height: 248
            borderColor: Kit.fixed.emblemInner
        }
        // On whole pixels: the centre row and column (299 of 600).
        Rectangle {
            y: Math.floor((group.height - 1) / 2)
            width: group.width
            height: 1
            color: Kit.fixed.emblemOuter
        }
        Rectangle {
            x: Math.floor((group.width - 1) / 2)
            width: 1
            height: group.height
            color: Kit.fixed.emblemOuter
        }
        Rectangle {
            anchors.centerIn: parent
            width: 248
            height: 248
            color: page.colors.canvasBase
        }
        Column {
            anchors.centerIn: parent
            spacing: 22

            Image {
                objectName: "launchLogo"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 46
                height: 46
                sourceSize.width: 92
                sourceSize.height: 92
                // A tinted copy per colour; nothing worth keeping across flips.
                cache: false
                smooth: true
                source: "image://tinted/logo.png/" + page.colors.accent.toString().slice(1)
                Accessible.ignored: true
            }
            Text {
                objectName: "productName"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Wendlemark"
                font.family: Theme.headingFont
                font.pixelSize: 23
                font.weight: Font.DemiBold
                font.letterSpacing: -0.92
                color: page.colors.ink
            }
        }
        Text {
            objectName: "versionLine"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 54
            text: page.version
            font.family: Theme.monoFont
            // 10.5 logical pixels (pixel sizes are whole numbers).
            font.pointSize: 10.5 * 72 / 96
            color: page.colors.inkFaint
        }
    }

    // An outlined square that does not react to the pointer.
    component LaunchSquare: Rectangle {
        property color borderColor
        color: "transparent"
        border.width: 1
        border.color: borderColor
    }
}
