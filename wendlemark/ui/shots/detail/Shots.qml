pragma ComponentBehavior: Bound
import QtQuick
import Wendlemark.Harness
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.Screens
import Wendlemark.State

// The pairing detail page over plain records: normal mode with its runs,
// a run under way with its bytes, the single conflict card, review mode
// (one choice made, one failure line from the last application) and the
// parallel-transfers chooser.
QtObject {
    id: family

    readonly property string screen: "detail"
    readonly property var states: ["normal", "syncing", "card", "review", "concurrency"]
    readonly property bool compact: true
    property string state: "normal"

    function prepare(s) {
        state = s
        // Both versions of every conflict on disk, for the file facts.
        const all = oneConflict.concat(threeConflicts)
        for (let i = 0; i < all.length; ++i) {
            Harness.writeDetailFile(all[i].relPath, 1536 + 4096 * i, Harness.nowMs - (40 + i) * 60000)
            Harness.writeDetailFile(all[i].conflictRelPath, 2048 + 8192 * i, Harness.nowMs - (12 + i) * 60000)
        }
    }

    function report(minutesAgo, status, transferred, deleted, durationMs, notes, failures) {
        return {
            pairingId: "p1", startedAtMs: Harness.nowMs - minutesAgo * 60000,
            durationMs: durationMs, filesTransferred: transferred, bytesTransferred: 0,
            filesDeleted: deleted, status: status, failures: failures, conflicts: [], notes: notes
        }
    }

    readonly property var pairing: ({
        id: "p1", name: "Photography", localPath: "/home/mara/Pictures/Photography",
        accountId: "a1", remotePrefix: "photos", direction: "twoWay", scheduleKind: "interval",
        intervalMinutes: 30, paused: false, concurrency: 4
    })
    readonly property var reports: [
        report(3, "ok", 0, 0, 0, ["resolved 2 conflicts"], []),
        report(25, "ok", 42, 3, 12840, [], []),
        report(60, "attention", 0, 16, 0, ["would delete 0 local and 16 remote of 20 files"], []),
        report(95, "partial", 17, 0, 8125, [],
               [{ relPath: "raw/IMG_2231.CR3", message: "Exception: HTTP PUT raw/IMG_2231.CR3 failed with 507" }]),
        report(420, "failed", 0, 0, 350, [],
               [{ relPath: "", message: "Exception: Connection refused by 127.0.0.1:8443" }]),
        report(1510, "ok", 1204, 12, 312400, [], []),
    ]
    readonly property var oneConflict: [
        { id: 7, relPath: "notes/shoot-plan.md", conflictRelPath: "notes/shoot-plan (conflict laptop).md" }
    ]
    readonly property var threeConflicts: [
        { id: 11, relPath: "edits/cover.tiff", conflictRelPath: "edits/cover (conflict laptop).tiff" },
        { id: 12, relPath: "notes/shoot-plan.md", conflictRelPath: "notes/shoot-plan (conflict laptop).md" },
        { id: 13, relPath: "raw/2024-03/IMG_2231.CR3", conflictRelPath: "raw/2024-03/IMG_2231 (conflict laptop).CR3" }
    ]

    // The page's choices as the resolution controller would hold them after
    // an application in which one row failed.
    readonly property QtObject resolution: QtObject {
        property var choices: ({ "11": "keepMine" })
        property var resolvingIds: []
        property bool applying: false
        property string failureMessage: family.state === "review"
            ? "notes/shoot-plan.md: Exception: Connection refused by 127.0.0.1:8443" : ""
        function choiceOf(id) { return choices[String(id)] || "" }
        function chosenCount(open) {
            let n = 0
            for (let i = 0; i < open.length; ++i)
                n += choices[String(open[i].id)] ? 1 : 0
            return n
        }
        function canApply(open, syncing) { return !applying && !syncing && chosenCount(open) > 0 }
        function resolving(id) { return false }
        function choose(id, value) {}
        function clearChoice(id) {}
        function clearChoices() {}
        function chooseAll(open, value) {}
        function resolve(row, value) {}
        function apply(open) {}
    }

    readonly property Component page: Component {
        Item {
            id: pageRoot

            PairingDetailView {
                id: view
                anchors.fill: parent
                pairing: family.pairing
                localRoot: Harness.detailFolder()
                status: Harness.pairingStatus(family.state === "normal"
                        ? { kind: "idle", report: family.reports[0] }
                        : family.state === "syncing"
                        ? { kind: "syncing", done: 12, total: 40, path: "raw/2024-03/IMG_2240.CR3",
                            bytesDone: 734003200, bytesTotal: 2097152000 }
                        : { kind: "idle", report: family.reports[1] })
                progress: family.state === "syncing" ? 0.35 : -1
                conflicts: Harness.conflictRows(family.state === "card" ? family.oneConflict
                                              : family.state === "review" ? family.threeConflicts
                                              : [])
                runs: Harness.runHistory(family.reports)
                account: Harness.account({ id: "a1", label: "Studio NAS", kind: "webdav", settings: {} })
                deviceName: "laptop"
                // As the detail screen words it, in the shot's language.
                scheduleText: (L10n.revision, DetailTexts.scheduleText(
                    Harness.pairing(family.pairing),
                    Harness.scheduleRuntime(Harness.nowMs + 12 * 60000, false), Harness.nowMs))
                enabledRules: 3
                runsLastThreeDays: 5
                resolution: family.resolution
                backAction: function () {}
                togglePauseAction: function () {}
                syncNowAction: function () {}
                filtersAction: function () {}
                concurrencyAction: function () {}
            }

            Component {
                id: chooser
                ConcurrencySheet {}
            }
            // Opened once the window has its size: a sheet takes its form
            // from the window when it opens.
            Timer {
                interval: 100
                running: family.state === "concurrency"
                onTriggered: Sheets.open(chooser, { current: 4 }, { scrimHeight: 240, context: pageRoot })
            }
        }
    }
}
