pragma ComponentBehavior: Bound
import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n

// The normal mode's run history under its "RECENT RUNS" heading: the runs
// table on the desktop, compact rows otherwise, "No activity yet." when the
// pairing has no report. Sized to its content: the screen places it in its
// scrolling area.
//
//   RecentRuns {
//       width: parent.width
//       compact: Metrics.compact
//       reports: PairingDetail.of(pairingId).reports
//   }
Column {
    id: root

    property Palette colors: NativeColors.current
    property var reports: []
    property bool compact: false
    readonly property real sideInset: compact ? 20 : 30

    width: parent ? parent.width : 0

    Item {
        width: root.width
        height: heading.height + 12
        EyebrowText {
            id: heading
            objectName: "recent-runs-heading"
            x: root.sideInset
            colors: root.colors
            text: L10n.recentRunsHeading
        }
    }
    Text {
        objectName: "runs-empty"
        visible: root.reports.length === 0
        x: root.sideInset
        width: root.width - 2 * root.sideInset
        text: L10n.noActivityYet
        font.family: Theme.bodyFont
        font.pointSize: KitLayout.points(13)
        color: root.colors.inkMuted
        wrapMode: Text.Wrap
    }
    RunsTable {
        visible: !root.compact && root.reports.length > 0
        colors: root.colors
        reports: visible ? root.reports : []
    }
    Repeater {
        model: root.compact ? root.reports : []
        CompactRunRow {
            required property var modelData
            required property int index
            objectName: "compact-run-" + index
            colors: root.colors
            report: modelData
            first: index === 0
        }
    }
}
