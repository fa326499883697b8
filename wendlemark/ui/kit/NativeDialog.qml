import QtQuick
import QtQuick.Controls
import Wendlemark.Kit

// The toolkit dialog in the design's look: sheet surface, square, title
// 16/700, content 13 in the secondary ink, text buttons at the end. Closed
// by a tap outside it or Escape.
Dialog {
    id: dialog

    property Palette colors: NativeColors.current
    property string message
    // The buttons, usually TextButtons, in order.
    default property alias actions: actionRow.data

    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: Overlay.overlay
    width: Math.min(400, (parent ? parent.width : 400) - 48)
    padding: 24
    topPadding: 20
    bottomPadding: 12

    // A hairline edge on all four sides, as the desktop sheets have: in the
    // dark theme the surface is the sheet's under the dim, and without it
    // the dialog would melt into what it covers.
    background: Rectangle {
        objectName: "dialogEdge"
        color: dialog.colors.sheetSurface
        radius: 0
        border.width: 1
        border.color: dialog.colors.hairline
    }

    header: Text {
        objectName: "dialogTitle"
        leftPadding: 24
        rightPadding: 24
        topPadding: 22
        text: dialog.title
        wrapMode: Text.Wrap
        font.family: Theme.bodyFont
        font.pixelSize: 16
        font.weight: Font.Bold
        font.letterSpacing: -0.2
        color: dialog.colors.ink
    }

    contentItem: Text {
        objectName: "dialogMessage"
        text: dialog.message
        wrapMode: Text.Wrap
        font.family: Theme.bodyFont
        font.pixelSize: 13
        lineHeight: 1.45
        color: dialog.colors.inkSecondary
    }

    footer: Item {
        implicitHeight: actionRow.implicitHeight + 16
        Row {
            id: actionRow
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.top: parent.top
            spacing: 4
        }
    }
}
