pragma ComponentBehavior: Bound
import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.State

// The normal mode's run history under its "RECENT RUNS" heading: the runs
// table on the desktop, compact rows otherwise, "No activity yet." when the
// pairing has no report. Sized to its content: the screen places it in its
// scrolling area.
//
//   RecentRuns {
//       width: parent.width
//       compact: Metrics.compact
//       runs: Pairings.of(pairingId).runs
//   }
Column {
    id: root

    property Palette colors: NativeColors.current
    // A RunHistoryModel; none reads as no reports.
    property RunHistoryModel runs: null
    property bool compact: false
    readonly property int count: runs ? runs.count : 0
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
        visible: root.count === 0
        x: root.sideInset
        width: root.width - 2 * root.sideInset
        text: L10n.noActivityYet
        font.family: Theme.bodyFont
        font.pointSize: KitLayout.points(13)
        color: root.colors.inkMuted
        wrapMode: Text.Wrap
    }
    RunsTable {
        visible: !root.compact && root.count > 0
        colors: root.colors
        runs: visible ? root.runs : null
    }
    Repeater {
        model: root.compact ? root.runs : null
        CompactRunRow {
            required property int index
            objectName: "compact-run-" + index
            colors: root.colors
            first: index === 0
        }
    }
}
