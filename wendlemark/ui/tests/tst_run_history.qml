import QtQuick
import QtQuick.Templates
import QtTest
import Wendlemark.Harness
import Wendlemark.Kit
import Wendlemark.Screens
import Wendlemark.State

Item {
    id: container
    width: 1080
    height: 700

    function report(fields) {
        return Object.assign({
            pairingId: "p1", startedAtMs: Harness.nowMs, durationMs: 0, filesTransferred: 0,
            bytesTransferred: 0, filesDeleted: 0, status: "ok", failures: [], conflicts: [], notes: []
        }, fields)
    }

    Component {
        id: recentRuns
        RecentRuns {}
    }
    // The history of one stored pairing, as the detail screen places it.
    Component {
        id: storedRuns
        RecentRuns {
            property string pairingId
            runs: Pairings.of(pairingId).runs
        }
    }
    Component {
        id: review
        Column {
            id: column
            property bool expanded: false
            property var reports: []
            width: 1080
            CollapsedRuns {
                expanded: column.expanded
                count: column.reports.length
                toggleAction: function () { column.expanded = !column.expanded }
            }
            RunsTable {
                objectName: "review-table"
                visible: column.expanded
                runs: Harness.runHistory(column.reports)
            }
        }
    }

    // The count as the usage comment of CollapsedRuns takes it.
    Component {
        id: storedCount
        CollapsedRuns {
            property string pairingId
            // The bridge answers with a map, whose keys the tools cannot see.
            count: (Activity.recentCount, (Activity.countsSince(App.now() - 72 * 3600000)
                                            .value.byPairing[pairingId] || { total: 0 }).total) // qmllint disable type
        }
    }

    TestCase {
        name: "RunHistory"
        when: windowShown

        function init() {
            failOnWarning(/./)
            Harness.reset()
        }

        function test_noReportsSaysSoInBothLayouts() {
            for (const compact of [false, true]) {
                const runs = createTemporaryObject(recentRuns, container, { compact: compact, runs: Harness.runHistory([]) })
                verify(findChild(runs, "runs-empty").visible)
                compare(findChild(runs, "runs-empty").text, "No activity yet.")
                compare(findChild(runs, "recent-runs-heading").text, "RECENT RUNS")
                verify(findChild(runs, "run-line-0") === null)
                verify(findChild(runs, "compact-run-0") === null)
            }
        }

        function test_collapsedRowExpandsToTheHeaderAlone() {
            const column = createTemporaryObject(review, container, { reports: [] })
            const toggle = findChild(column, "runs-toggle")
            compare(findChild(toggle, "runs-count").text, "none yet")
            compare(findChild(toggle, "runs-chevron").name, "expand_more")
            verify(!findChild(column, "review-table").visible)
            mouseClick(toggle)
            verify(column.expanded)
            compare(findChild(toggle, "runs-chevron").name, "expand_less")
            const table = findChild(column, "review-table")
            verify(table.visible)
            verify(findChild(table, "runs-header").visible)
            verify(findChild(table, "run-line-0") === null)
            mouseClick(toggle)
            verify(!column.expanded)
        }

        function test_aResolutionReadsCompletedWithItsNoteAndNoDuration() {
            const resolution = container.report({ notes: ["resolved 1 conflict"] })
            const failed = container.report({
                status: "failed", durationMs: 1234, filesTransferred: 2,
                failures: [{ relPath: "a", message: "Exception: disk full" }, { relPath: "b", message: "second" }]
            })
            const runs = createTemporaryObject(recentRuns, container, { runs: Harness.runHistory([resolution, failed]) })
            const first = findChild(runs, "run-line-0")
            compare(findChild(first, "run-result").text, "Completed")
            compare(findChild(first, "run-result").font.weight, Font.Normal)
            compare(findChild(first, "run-detail").text, "0 transferred · 0 deleted · resolved 1 conflict")
            compare(findChild(first, "run-took").text, "")
            const second = findChild(runs, "run-line-1")
            compare(findChild(second, "run-result").text, "Failed")
            compare(findChild(second, "run-result").color, NativeColors.current.danger)
            compare(findChild(second, "run-result").font.weight, Font.DemiBold)
            compare(findChild(second, "run-detail").text, "2 transferred · 0 deleted · disk full")
            compare(findChild(second, "run-took").text, "1.2 s")
        }

        // "Finished" is when the run ended: its start plus what it took; a
        // record that took no time ends when it started.
        function test_finishedIsWhenTheRunEnded() {
            const start = new Date(2026, 2, 5, 9, 7, 30).getTime()
            const lasting = container.report({ startedAtMs: start, durationMs: (62 * 60 + 3) * 1000 })
            const resolution = container.report({ startedAtMs: start, notes: ["resolved 1 conflict"] })
            const runs = createTemporaryObject(recentRuns, container, { runs: Harness.runHistory([lasting, resolution]) })
            compare(findChild(findChild(runs, "run-line-0"), "run-finished").text, "03-05 10:09")
            compare(findChild(findChild(runs, "run-line-1"), "run-finished").text, "03-05 09:07")
        }

        function test_aDetailCutShortReadsWholeInItsToolTip() {
            const message = "Exception: The server refused the upload of Projects/2024/Quarterly "
                          + "reports/final version (reviewed).pdf"
            const failed = container.report({ status: "failed", failures: [{ relPath: "", message: message }] })
            const plain = container.report({})
            // As narrow as the detail page at the window's minimum size.
            const runs = createTemporaryObject(recentRuns, container, { runs: Harness.runHistory([failed, plain]), width: 620 })
            Harness.waitForFrame(runs)
            const cut = findChild(findChild(runs, "run-line-0"), "run-detail")
            verify(cut.truncated, "elided at this width")
            mouseMove(cut, 20, cut.height / 2)
            tryVerify(function () { return cut.ToolTip.visible }, 3000)
            compare(cut.ToolTip.text, "0 transferred · 0 deleted · The server refused the upload of "
                                      + "Projects/2024/Quarterly reports/final version (reviewed).pdf")
            // One read whole needs none.
            const whole = findChild(findChild(runs, "run-line-1"), "run-detail")
            verify(!whole.truncated)
            mouseMove(whole, 10, whole.height / 2)
            wait(700)
            verify(!whole.ToolTip.visible)
        }

        function test_compactRowsShowTheStatusOnlyWhenNotOkAndTheTimeOfDay() {
            const runs = createTemporaryObject(recentRuns, container, {
                compact: true, runs: Harness.runHistory([container.report({}), container.report({ status: "partial" })])
            })
            const ok = findChild(runs, "compact-run-0")
            verify(ok.topLine)
            verify(!findChild(ok, "run-status").visible)
            compare(findChild(ok, "run-detail").color, NativeColors.current.ink)
            verify(/^\d\d:\d\d$/.test(findChild(ok, "run-time").text))
            const partial = findChild(runs, "compact-run-1")
            verify(!partial.topLine)
            verify(findChild(partial, "run-status").visible)
            compare(findChild(partial, "run-status").text, "Partial")
            compare(findChild(partial, "run-status").color, NativeColors.current.warning)
            compare(findChild(partial, "run-detail").color, NativeColors.current.inkMuted)
        }
    
        function test_theStoredHistoryOfAPairing() {
            Harness.loadDemo()
            const never = createTemporaryObject(storedRuns, container, { pairingId: "sketches" })
            verify(findChild(never, "runs-empty").visible)
            verify(findChild(never, "run-line-0") === null)

            // A report like a resolution's record (no duration, the resolved
            // note) shows at the top once it is stored.
            const runs = createTemporaryObject(storedRuns, container, { pairingId: "photos" })
            verify(findChild(runs, "run-line-0") !== null)
            verify(Harness.finishRun("photos", { notes: ["resolved 1 conflict"] }))
            tryVerify(function () {
                return findChild(findChild(runs, "run-line-0"), "run-detail").text
                        === "0 transferred · 0 deleted · resolved 1 conflict"
            })
            const first = findChild(runs, "run-line-0")
            compare(findChild(first, "run-result").text, "Completed")
            compare(findChild(first, "run-took").text, "")
        }
    
        function test_theThreeDayCountOfAStoredPairing() {
            Harness.loadDemo()
            const never = createTemporaryObject(storedCount, container, { pairingId: "sketches" })
            compare(findChild(never, "runs-count").text, "none yet")
            const photos = createTemporaryObject(storedCount, container, { pairingId: "photos" })
            const before = photos.count
            verify(before > 0)
            verify(Harness.finishRun("photos", {}))
            tryCompare(photos, "count", before + 1)
            compare(findChild(photos, "runs-count").text, (before + 1) + " in the last three days")
        }
    }
}
