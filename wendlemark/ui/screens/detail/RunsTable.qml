pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.State

// The desktop runs table: the header (Finished, Result, Detail, Took), then
// one line per report in the given order (newest first as the detail cell
// hands them out). Not tappable. Sized to its content: place it in the
// screen's scrolling area.
//
//   RunsTable {
//       width: parent.width
//       runs: PairingDetail.of(pairingId).runs   // a RunHistoryModel
//   }
Column {
    id: root

    property Palette colors: NativeColors.current
    property RunHistoryModel runs: null

    width: parent ? parent.width : 0

    TableLayout {
        id: columns
        width: root.width - 60
        columns: (L10n.revision, [
            { label: L10n.finishedColumn, width: 150 },
            { label: L10n.resultColumn, width: 120 },
            { label: L10n.detailColumn },
            { label: L10n.tookColumn, width: 70, alignEnd: true }
        ])
    }
    TableHeader {
        objectName: "runs-header"
        colors: root.colors
        layout: columns
        height: 28
    }
    Repeater {
        model: root.runs
        TableLine {
            id: line
            required property syncReport report
            required property int index
            objectName: "run-line-" + index
            colors: root.colors
            layout: columns
            minHeight: 44
            readonly property string role: RunHistoryFormat.statusRole(report)
            cells: [
                MonoText {
                    objectName: "run-finished"
                    colors: root.colors
                    size: 11.5
                    text: RunHistoryFormat.stamp(line.report.startedAtMs)
                },
                Text {
                    objectName: "run-result"
                    text: (L10n.revision, RunHistoryFormat.statusLabel(line.report))
                    font.family: Theme.bodyFont
                    font.pointSize: KitLayout.points(12.5)
                    font.weight: line.role === "ink" ? Font.Normal : Font.DemiBold
                    color: root.colors[line.role]
                    // A status never loses its end: a long translation
                    // takes a second line.
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                },
                MonoText {
                    id: detail
                    objectName: "run-detail"
                    colors: root.colors
                    size: 11.5
                    text: (L10n.revision, RunHistoryFormat.runDetail(line.report))
                    maximumLineCount: 1
                    wrapMode: Text.NoWrap
                    elide: Text.ElideRight
                    Fit.elides: Fit.Detail
                },
                MonoText {
                    objectName: "run-took"
                    colors: root.colors
                    size: 11.5
                    text: RunHistoryFormat.took(line.report)
                    horizontalAlignment: Text.AlignRight
                }
            ]
        }
    }
}
