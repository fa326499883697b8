import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.State

// One run on compact screens: the status (only when the run did not end
// well), the run's detail, and at the right the time of day alone.
//
//   Repeater {
//       model: runs   // a RunHistoryModel, newest first
//       CompactRunRow {       // takes the row's report
//           required property int index
//           first: index === 0
//       }
//   }
HairlineRow {
    id: root

    required property syncReport report
    property bool first: false
    readonly property bool ok: report.status === "ok"
    readonly property string role: RunHistoryFormat.statusRole(report)

    topLine: first
    minHeight: 44
    leftPadding: 20
    rightPadding: 20
    topPadding: 12
    bottomPadding: 12

    Column {
        width: parent.width - time.width - 12
        spacing: 5
        Text {
            objectName: "run-status"
            visible: !root.ok
            width: parent.width
            text: (L10n.revision, RunHistoryFormat.statusLabel(root.report))
            font.family: Theme.bodyFont
            font.pointSize: KitLayout.points(12)
            font.weight: Font.DemiBold
            color: root.colors[root.role]
            elide: Text.ElideRight
        }
        MonoText {
            objectName: "run-detail"
            width: parent.width
            colors: root.colors
            size: 11.5
            color: root.ok ? root.colors.ink : root.colors.inkMuted
            text: (L10n.revision, RunHistoryFormat.runDetail(root.report))
            wrapMode: Text.Wrap
        }
    }
    MonoText {
        id: time
        objectName: "run-time"
        anchors.right: parent.right
        colors: root.colors
        size: 11
        text: RunHistoryFormat.hhmm(root.report.startedAtMs)
    }
}
