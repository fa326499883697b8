import QtQuick
import Wendlemark.Kit

// One pairing on the compact layout: name and route, its status word with
// the detail under it, and a chevron; a tap opens the pairing.
HairlineRow {
    id: row

    required property string pairingId
    required property string name
    required property string arrow
    required property string route
    required property string statusRole
    required property string statusLabel
    required property string statusDetail
    required property string a11yLabel

    property var openAction: null

    objectName: "pairing-row-" + pairingId
    minHeight: 44
    leftPadding: 20
    rightPadding: 20
    topPadding: 14
    bottomPadding: 14
    semanticLabel: a11yLabel
    tapAction: function () { if (row.openAction) row.openAction(row.pairingId) }

    Item {
        width: parent.width
        height: Math.max(texts.implicitHeight, status.implicitHeight)

        Column {
            id: texts
            width: parent.width - 14 - status.width - 12 - chevron.width
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Text {
                width: parent.width
                text: row.name
                color: row.colors.ink
                font.pointSize: KitLayout.points(17)
                font.weight: Font.DemiBold
                font.letterSpacing: -0.17
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            RouteText {
                width: parent.width
                colors: row.colors
                arrow: row.arrow
                route: row.route
            }
        }
        StatusWord {
            id: status
            objectName: "pairing-status-word"
            x: texts.width + 14
            anchors.verticalCenter: parent.verticalCenter
            colors: row.colors
            word: row.statusLabel
            color: row.colors[row.statusRole] || row.colors.inkMuted
            detail: row.statusDetail
        }
        Chevron {
            id: chevron
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            colors: row.colors
        }
    }
}
