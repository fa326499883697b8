pragma ComponentBehavior: Bound
import QtQuick
import Wendlemark.Harness
import Wendlemark.Kit
import Wendlemark.Screens

// A pairing's run history: the normal mode's table (desktop) or rows
// (compact), the same without reports, and the review mode's collapsed row
// expanded over the table.
QtObject {
    id: family

    readonly property string screen: "runs"
    readonly property var states: ["history", "empty", "review"]
    readonly property bool compact: true
    // The compact review mode shows no run history.
    readonly property var desktopOnly: ["review"]
    property string state: "history"

    function prepare(s) {
        state = s
    }

    function report(minutesAgo, status, transferred, deleted, durationMs, notes, failures) {
        return {
            pairingId: "p1", startedAtMs: Harness.nowMs - minutesAgo * 60000,
            durationMs: durationMs, filesTransferred: transferred, bytesTransferred: 0,
            filesDeleted: deleted, status: status, failures: failures, conflicts: [], notes: notes
        }
    }

    readonly property var reports: [
        report(3, "ok", 0, 0, 0, ["resolved 2 conflicts"], []),
        report(25, "ok", 42, 3, 12840, [], []),
        report(95, "partial", 17, 0, 8125, [],
               [{ relPath: "raw/IMG_2231.CR3", message: "Exception: HTTP PUT raw/IMG_2231.CR3 failed with 507" }]),
        report(200, "attention", 0, 0, 1200, [], []),
        report(420, "failed", 0, 0, 350, [],
               [{ relPath: "", message: "Exception: Connection refused by 127.0.0.1:8443" }]),
        report(1510, "ok", 1204, 12, 312400, [], []),
    ]

    readonly property Component page: Component {
        Rectangle {
            id: pageRoot
            readonly property Palette colors: NativeColors.current
            readonly property bool compactWidth: width < 640
            property bool expanded: true
            color: colors.canvasBase

            Column {
                y: 24
                width: pageRoot.width
                visible: family.state !== "review"
                RecentRuns {
                    compact: pageRoot.compactWidth
                    runs: Harness.runHistory(family.state === "empty" ? [] : family.reports)
                }
            }
            Column {
                y: 24
                width: pageRoot.width
                visible: family.state === "review"
                CollapsedRuns {
                    expanded: pageRoot.expanded
                    count: 5
                    toggleAction: function () { pageRoot.expanded = !pageRoot.expanded }
                }
                RunsTable {
                    visible: pageRoot.expanded
                    runs: Harness.runHistory(family.reports)
                }
            }
        }
    }
}
