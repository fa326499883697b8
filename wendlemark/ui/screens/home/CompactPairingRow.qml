import QtQuick
import Wendlemark.Kit

// One pairing on the compact layout: name and route, its status word with
// the detail under it (and the bytes of a run under way in a bar beneath),
// and a chevron; a tap opens the pairing.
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
    required property real progress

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
        height: Math.max(texts.implicitHeight, statusColumn.implicitHeight)

        Column {
            id: texts
            width: parent.width - 14 - statusColumn.width - 12 - chevron.width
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
                Fit.elides: Fit.Name
                maximumLineCount: 1
            }
            RouteText {
                width: parent.width
                colors: row.colors
                arrow: row.arrow
                route: row.route
            }
        }
        // The status word and its counts, and under them while a run moves
        // bytes, a bar of how much has moved.
        Column {
            id: statusColumn
            x: texts.width + 14
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            StatusWord {
                id: status
                objectName: "pairing-status-word"
                anchors.right: parent.right
                colors: row.colors
                word: row.statusLabel
                color: row.colors[row.statusRole] || row.colors.inkMuted
                detail: row.statusDetail
            }
            ProgressLine {
                objectName: "pairing-progress"
                anchors.right: parent.right
                width: Math.max(status.width, 56)
                colors: row.colors
                value: row.progress
            }
        }
        Chevron {
            id: chevron
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            colors: row.colors
        }
    }
}
