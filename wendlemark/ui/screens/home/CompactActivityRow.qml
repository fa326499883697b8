import QtQuick
import Wendlemark.Kit

// A run on the compact layout: the pairing's name (and, unless the run
// completed, its status), the counts and duration under it, the time at the
// right. Not clickable.
HairlineRow {
    id: root

    property string nameText
    // Empty for a completed run.
    property string statusText
    property color statusColor
    property string detailText
    property string timeText

    width: parent ? parent.width : 0
    minHeight: 44
    leftPadding: 20
    rightPadding: 20
    topPadding: 12
    bottomPadding: 12

    Item {
        width: parent.width
        implicitHeight: texts.implicitHeight
        Column {
            id: texts
            width: parent.width - 12 - time.implicitWidth
            spacing: 5
            Row {
                width: parent.width
                spacing: 9
                Text {
                    id: nameLabel
                    width: Math.min(implicitWidth, parent.width - (status.visible ? status.implicitWidth + 9 : 0))
                    text: root.nameText
                    color: root.colors.ink
                    font.family: Theme.bodyFont
                    font.pointSize: KitLayout.points(15)
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    Fit.elides: Fit.Name
                    maximumLineCount: 1
                }
                Text {
                    id: status
                    objectName: "activity-status"
                    visible: root.statusText !== ""
                    anchors.baseline: nameLabel.baseline
                    text: root.statusText
                    color: root.statusColor
                    font.family: Theme.bodyFont
                    font.pointSize: KitLayout.points(12)
                    font.weight: Font.DemiBold
                }
            }
            MonoText {
                width: parent.width
                colors: root.colors
                size: 11.5
                text: root.detailText
                elide: Text.ElideRight
                Fit.elides: Fit.Detail
            }
        }
        MonoText {
            id: time
            anchors.right: parent.right
            y: 2
            colors: root.colors
            size: 11
            text: root.timeText
        }
    }
}
