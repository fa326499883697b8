import QtQuick
import Wendlemark.Kit

// An account on the compact layout: kind, label and summary over each
// other, the row menu at the right. Not clickable itself.
HairlineRow {
    id: root

    property string kindText
    property string labelText
    property string summaryText
    // A warning under the summary (credentials missing on this device);
    // none when empty.
    property string noteText
    property string noteName
    property string menuName
    signal edit()
    signal remove()

    width: parent ? parent.width : 0
    minHeight: 44
    leftPadding: 20
    rightPadding: 8
    topPadding: 14
    bottomPadding: 14

    Item {
        width: parent.width
        implicitHeight: Math.max(texts.implicitHeight, 44)
        Column {
            id: texts
            width: parent.width - 12 - 44
            anchors.verticalCenter: parent.verticalCenter
            EyebrowText {
                width: parent.width
                colors: root.colors
                size: 9.5
                text: root.kindText
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Item { width: 1; height: 6 }
            Text {
                width: parent.width
                text: root.labelText
                color: root.colors.ink
                font.family: Theme.bodyFont
                font.pointSize: KitLayout.points(17)
                font.weight: Font.DemiBold
                font.letterSpacing: -0.17
                elide: Text.ElideRight
                Fit.elides: Fit.Name
                maximumLineCount: 1
            }
            Item { width: 1; height: 6 }
            MonoText {
                width: parent.width
                colors: root.colors
                size: 11.5
                text: root.summaryText
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                Fit.elides: Fit.Path
            }
            Item { width: 1; height: 6; visible: root.noteText !== "" }
            Text {
                objectName: root.noteName
                width: parent.width
                visible: root.noteText !== ""
                text: root.noteText
                color: root.colors.danger
                font.family: Theme.bodyFont
                font.pointSize: KitLayout.points(12)
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
            }
        }
        RowMenu {
            objectName: root.menuName
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: 44
            colors: root.colors
            editAction: function () { root.edit() }
            deleteAction: function () { root.remove() }
        }
    }
}
