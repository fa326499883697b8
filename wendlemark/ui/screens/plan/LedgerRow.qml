import QtQuick
import Wendlemark.Kit

// One operation of a plan: its mark (↑, ↓, the warning triangle, ✕), the
// path on one line and, except for deletes, the size. `row` is one of
// PlanSheetFormat.preview's rows.
HairlineRow {
    id: root

    property var row: ({})

    minHeight: 48
    leftPadding: 20
    rightPadding: 20

    Item {
        id: markBox
        width: 14
        height: parent.height
        MonoText {
            objectName: "ledger-mark"
            visible: root.row.mark !== ""
            anchors.centerIn: parent
            colors: root.colors
            size: 14
            color: root.colors[root.row.markRole || "accent"]
            text: root.row.mark || ""
        }
        Icon {
            objectName: "ledger-triangle"
            visible: root.row.mark === ""
            anchors.centerIn: parent
            name: "warning"
            size: 14
            color: root.colors.warning
        }
    }
    MonoText {
        objectName: "ledger-path"
        anchors.verticalCenter: parent.verticalCenter
        x: markBox.width + 14
        width: parent.width - x - (size.visible ? size.width + 12 : 0)
        colors: root.colors
        size: 12
        color: root.colors[root.row.pathRole || "ink"]
        text: root.row.relPath || ""
        maximumLineCount: 1
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
        Fit.elides: Fit.Path
    }
    MonoText {
        id: size
        objectName: "ledger-size"
        visible: root.row.showsSize === true
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: parent.right
        colors: root.colors
        size: 11
        text: root.row.size || ""
    }
}
