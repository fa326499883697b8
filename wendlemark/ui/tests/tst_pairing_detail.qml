pragma ComponentBehavior: Bound
import QtQuick
import QtTest
import Wendlemark.Harness
import Wendlemark.Kit
import Wendlemark.Screens
import Wendlemark.State

// The pairing detail page: its texts and controls in every state of the
// pairing, and the choices of review mode over a real resolution controller
// (the application's state on its database file).
TestCase {
    id: test
    name: "PairingDetail"
    width: 1080
    height: 700
    visible: true
    when: windowShown

    readonly property var basePairing: ({
        id: "p1", name: "Photography", localPath: "/tmp/wendlemark-detail-test/p1",
        accountId: "a1", remotePrefix: "photos", direction: "twoWay", scheduleKind: "manual",
        paused: false, concurrency: 4
    })
    readonly property account account: Harness.account({ id: "a1", label: "Studio NAS", kind: "webdav", settings: {} })

    Component {
        id: viewComponent
        PairingDetailView {
            width: test.width
            height: test.height
            pairing: test.basePairing
            account: test.account
            deviceName: "laptop"
            scheduleText: "Manual"
            enabledRules: 2
            backAction: function () {}
            togglePauseAction: function () {}
            syncNowAction: function () {}
            filtersAction: function () {}
            concurrencyAction: function () {}
        }
    }

    Component {
        id: chooserComponent
        ConcurrencySheet {}
    }

    // What the root shows of HomeActions' plans: the preview sheet.
    HomePlanDialogs {}

    function init() {
        Harness.reset()
    }

    function conflicts(n) {
        const rows = []
        for (let i = 0; i < n; ++i)
            rows.push({ id: 100 + i, relPath: "f" + i + ".txt", conflictRelPath: "f" + i + " (c).txt" })
        return Harness.conflictRows(rows)
    }

    function makeView(props) {
        const view = createTemporaryObject(viewComponent, test, props)
        verify(view !== null)
        return view
    }

    // The n-th cell of the desktop fact strip.
    function cellValue(view, index) {
        const cells = []
        const walk = function (item) {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (child.hasOwnProperty("textInset"))
                    cells.push(child)
                walk(child)
            }
        }
        walk(view)
        return cells[index]
    }

    function test_statusScheduleFifthCellAndSyncNow_data() {
        const report = { status: "ok", startedAtMs: 0, notes: [], failures: [], conflicts: [] }
        return [
            { tag: "no conflict", paused: false, n: 0, status: { kind: "idle", report: report },
              text: "Completed", schedule: "Manual", fifth: "Parallel transfers", fifthValue: "4", sync: true },
            // One conflict is the same state as several; only the page's offer differs.
            { tag: "one conflict", paused: false, n: 1, status: { kind: "idle", report: report },
              text: "Needs attention", schedule: "Manual", fifth: "Conflicts", fifthValue: "1 open", sync: true },
            { tag: "two conflicts", paused: false, n: 2, status: { kind: "idle", report: report },
              text: "Needs attention", schedule: "Manual", fifth: "Conflicts", fifthValue: "2 open", sync: false },
            { tag: "paused with three", paused: true, n: 3, status: { kind: "idle", report: report },
              text: "Paused", schedule: "Manual", fifth: "Conflicts", fifthValue: "3 open", sync: false },
            { tag: "syncing 3 of 10", paused: false, n: 0, status: { kind: "syncing", done: 3, total: 10 },
              text: "Syncing 3 of 10", schedule: "Manual", fifth: "Parallel transfers", fifthValue: "4", sync: false },
            { tag: "error", paused: false, n: 0, status: { kind: "error", message: "Exception: x" },
              text: "Last run failed", schedule: "Manual", fifth: "Parallel transfers", fifthValue: "4", sync: true },
            { tag: "never synced", paused: false, n: 0, status: { kind: "idle", report: undefined },
              text: "Never synced", schedule: "Manual", fifth: "Parallel transfers", fifthValue: "4", sync: true },
        ]
    }

    function test_statusScheduleFifthCellAndSyncNow(data) {
        const pairing = Object.assign({}, basePairing, { paused: data.paused })
        const view = makeView({ pairing: pairing, status: Harness.pairingStatus(data.status), conflicts: conflicts(data.n) })
        compare(view.statusText, data.text)
        compare(cellValue(view, 0).value, data.text)
        compare(cellValue(view, 2).value, data.schedule)
        compare(cellValue(view, 4).label, data.fifth)
        compare(cellValue(view, 4).value, data.fifthValue)
        compare(findChild(view, "detail-concurrency") !== null && findChild(view, "detail-concurrency").visible,
                data.fifth === "Parallel transfers")
        const syncNow = findChild(view, "detail-sync-now")
        compare(syncNow.enabled, data.sync)
        verify(findChild(view, "detail-pause").enabled, "pause is always usable")
        compare(findChild(view, "detail-pause").label, data.paused ? "Resume syncing" : "Pause syncing")
    }

    function test_aRunsProgressChangesTheStatusCellInPlace() {
        const view = makeView({ status: Harness.pairingStatus({ kind: "syncing", done: 0, total: 50 }) })
        const cells = [0, 1, 2, 3, 4].map(function (i) { return cellValue(view, i) })
        for (let done = 1; done <= 20; ++done)
            view.status = Harness.pairingStatus({ kind: "syncing", done: done, total: 50 })
        compare(cellValue(view, 0).value, view.statusText)
        verify(view.statusText.indexOf("20") >= 0, view.statusText)
        for (let i = 0; i < 5; ++i)
            verify(cellValue(view, i) === cells[i], "cell " + i + " was built again")
    }

    function test_remoteTextsAndDirection() {
        const view = makeView({})
        compare(view.pathLine, "/tmp/wendlemark-detail-test/p1 ⇄ Studio NAS/photos")
        view.pairing = Object.assign({}, basePairing, { remotePrefix: "" })
        compare(view.remoteText, "Studio NAS")
        view.account = undefined
        compare(view.remoteText, "the remote")
        view.pairing = Object.assign({}, basePairing, { direction: "sideways" })
        compare(view.directionText, "Two way")
        compare(view.arrow, "⇄")
        view.pairing = Object.assign({}, basePairing, { direction: "pull" })
        compare(view.pathLine, "/tmp/wendlemark-detail-test/p1 ← the remote", "no prefix without the account")
    }

    function test_compactReviewHasNoPauseSyncNowOrMenu() {
        const view = makeView({ compact: true, conflicts: conflicts(2) })
        const visibleNamed = function (name) {
            const found = []
            const walk = function (item) {
                for (let i = 0; i < item.children.length; ++i) {
                    const child = item.children[i]
                    if (child.objectName === name && child.visible)
                        found.push(child)
                    walk(child)
                }
            }
            walk(view)
            return found.length
        }
        compare(visibleNamed("detail-pause"), 0)
        compare(visibleNamed("detail-sync-now"), 0)
        compare(visibleNamed("detail-menu"), 0)
        compare(visibleNamed("conflict-list"), 1)
        view.conflicts = conflicts(1)
        compare(visibleNamed("detail-pause"), 1)
        compare(visibleNamed("detail-menu"), 1)
        compare(visibleNamed("single-conflict"), 1)
    }

    function test_aPairingGoneActsNoMore() {
        const view = makeView({ exists: false, conflicts: conflicts(1) })
        verify(!findChild(view, "detail-pause").enabled)
        verify(!findChild(view, "detail-sync-now").enabled)
        verify(!findChild(view, "conflict-keep-mine").enabled)
        // The concurrency cell shows while no conflict is open.
        const without = makeView({ exists: false, conflicts: conflicts(0) })
        verify(!findChild(without, "detail-concurrency").enabled)
    }

    function test_theCardIsBusyWhileSyncing() {
        const view = makeView({ conflicts: conflicts(1), status: Harness.pairingStatus({ kind: "syncing", done: 0, total: 4 }) })
        for (const key of ["conflict-keep-mine", "conflict-keep-theirs", "conflict-keep-both"])
            verify(!findChild(view, key).enabled, key)
        view.status = Harness.pairingStatus({ kind: "idle", report: undefined })
        for (const key of ["conflict-keep-mine", "conflict-keep-theirs", "conflict-keep-both"])
            verify(findChild(view, key).enabled, key)
    }

    function storedConflicts(n) {
        let answer
        Accounts.add({ id: "a1", label: "Studio NAS", kind: "webdav",
                       settings: { baseUrl: "http://127.0.0.1:1/dav/", username: "u" } },
                     { password: "pw" }, function (result) { answer = result })
        tryVerify(function () { return answer !== undefined })
        verify(answer.ok, answer.error)
        const added = Pairings.add(basePairing)
        verify(added.ok, added.error)
        const rows = []
        for (let i = 0; i < n; ++i)
            rows.push(Harness.addConflict("p1", "f" + i + ".txt", "f" + i + " (c).txt"))
        return rows
    }

    function segment(view, row, index) {
        const grid = findChild(view, "conflict-choice-" + row.id)
        verify(grid !== null, "choice of " + row.id)
        return findChild(grid, "segment-" + index)
    }

    function test_choicesCountClearAndKeepAll() {
        const rows = storedConflicts(3)
        // The harness answers with a map, whose keys the tools cannot see.
        compare(Harness.openConflictCounts()["p1"], 3) // qmllint disable type
        const view = makeView({ conflicts: Harness.conflictRows(rows) })
        view.resolution = DetailResolution.create("p1", basePairing.localPath, view)
        verify(view.resolution !== null)
        Harness.waitForFrame(view)
        const summary = findChild(view, "chosen-summary")
        const apply = findChild(view, "apply-choices")
        const clear = findChild(view, "conflicts-clear")
        compare(summary.text, "0 of 3 chosen · 3 still open")
        verify(!apply.enabled)
        verify(!clear.enabled)

        mouseClick(segment(view, rows[0], 1))
        compare(summary.text, "1 of 3 chosen · 2 still open")
        compare(apply.label, "Apply 1 choice")
        verify(apply.enabled)
        mouseClick(segment(view, rows[0], 1))
        compare(summary.text, "0 of 3 chosen · 3 still open", "the chosen segment again clears it")
        verify(!apply.enabled)

        mouseClick(segment(view, rows[1], 2))
        mouseClick(findChild(view, "conflicts-keep-all-mine"))
        compare(summary.text, "3 of 3 chosen · 0 still open")
        for (const row of rows)
            compare(view.resolution.choiceOf(row.id), "keepMine")

        view.status = Harness.pairingStatus({ kind: "syncing", done: 1, total: 5 })
        verify(!apply.enabled, "not while the pairing syncs")
        mouseClick(segment(view, rows[2], 2))
        compare(view.resolution.choiceOf(rows[2].id), "keepBoth", "choices stay usable meanwhile")
        view.status = Harness.pairingStatus({ kind: "idle", report: undefined })
        verify(clear.enabled)
        mouseClick(clear)
        compare(summary.text, "0 of 3 chosen · 3 still open")
    }

    function test_theChoiceByPointerKeyboardAndAccessibility() {
        const rows = storedConflicts(2)
        const view = makeView({ conflicts: Harness.conflictRows(rows) })
        view.resolution = DetailResolution.create("p1", basePairing.localPath, view)
        Harness.waitForFrame(view)
        const values = ["keepMine", "keepTheirs", "keepBoth"]
        for (let i = 0; i < 3; ++i) {
            const seg = segment(view, rows[0], i)
            mouseClick(seg)
            compare(view.resolution.choiceOf(rows[0].id), values[i], "tapped segment " + i)
            verify(seg.activeFocus, "a tapped segment takes the focus")
            for (let j = 0; j < 3; ++j)
                compare(segment(view, rows[0], j).Accessible.checked, i === j)
        }
        // The segments' edges, outside their texts.
        const grid = findChild(view, "conflict-choice-" + rows[0].id)
        mouseClick(grid, grid.width - 3, grid.height / 2)
        compare(view.resolution.choiceOf(rows[0].id), "", "the right edge is the chosen Both")
        mouseClick(grid, 2, grid.height / 2)
        compare(view.resolution.choiceOf(rows[0].id), "keepMine", "the left edge is Mine")

        const seg = segment(view, rows[0], 1)
        seg.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        compare(view.resolution.choiceOf(rows[0].id), "keepTheirs")
        keyClick(Qt.Key_Space)
        compare(view.resolution.choiceOf(rows[0].id), "", "space on the chosen segment clears it")
        verify(!seg.Accessible.checked)
        compare(seg.Accessible.name, "Theirs")
        compare(seg.Accessible.role, Accessible.Button)
        // Return and Enter choose as Space does; the keyboard's segment shows
        // the focus ring, a tapped one does not.
        const last = segment(view, rows[0], 2)
        last.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Return)
        compare(view.resolution.choiceOf(rows[0].id), "keepBoth")
        keyClick(Qt.Key_Enter)
        compare(view.resolution.choiceOf(rows[0].id), "")
        const ring = findChild(grid, "focus-ring")
        verify(ring.visible, "the keyboard's segment shows the ring")
        compare(ring.x, last.x - grid.labelInset)
        mouseClick(seg)
        verify(!ring.visible, "a tapped segment shows none")
    }

    function test_theChoiceShadesThePointedSegmentAndIgnoresDrags() {
        const rows = storedConflicts(2)
        const view = makeView({ conflicts: Harness.conflictRows(rows) })
        view.resolution = DetailResolution.create("p1", basePairing.localPath, view)
        Harness.waitForFrame(view)
        const grid = findChild(view, "conflict-choice-" + rows[0].id)
        const y = grid.height / 2
        // Each label stands over its own segment.
        for (let i = 0; i < 3; ++i) {
            const label = segment(view, rows[0], i)
            compare(grid.segmentAt(label.x + label.width / 2), i, "label " + i)
            verify(label.width > 0 && label.width < grid.segmentWidth)
        }

        mouseMove(grid, grid.width / 2, y)
        compare(grid.hoveredIndex, 1)
        mousePress(grid, grid.width - 3, y)
        compare(grid.pressedIndex, 2)
        mouseMove(grid, grid.width - 3, y + 40)
        compare(grid.pressedIndex, -1, "a drag is no press")
        mouseRelease(grid, grid.width - 3, y + 40)
        compare(view.resolution.choiceOf(rows[0].id), "", "nor a tap")

        mousePress(grid, 2, y)
        mouseRelease(grid, 2, y)
        compare(view.resolution.choiceOf(rows[0].id), "keepMine")
        compare(grid.pressedIndex, -1)
        mouseMove(view, 1, 1)
        compare(grid.hoveredIndex, -1, "the shade goes with the pointer")
    }

    function test_applyingKeepBothMarksTheRowsAndLeavesTheList() {
        const rows = storedConflicts(2)
        const view = makeView({ conflicts: Harness.conflictRows(rows) })
        view.resolution = DetailResolution.create("p1", basePairing.localPath, view)
        Harness.waitForFrame(view)
        mouseClick(segment(view, rows[0], 2))
        mouseClick(segment(view, rows[1], 2))
        mouseClick(findChild(view, "apply-choices"))
        tryCompare(view.resolution, "applying", false)
        verify(Harness.conflictResolution(rows[0].id).indexOf("keepBoth@") === 0)
        compare(Harness.conflictResolution(rows[0].id), Harness.conflictResolution(rows[1].id))
        compare(Harness.openConflictCounts()["p1"], undefined)
        compare(view.resolution.failureMessage, "")
    }

    function test_theChooserGivesTheSelectedValueToo() {
        let value = "none"
        Sheets.open(chooserComponent, { current: 4 }, { context: test }).then(function (v) { value = v })
        let sheet = null
        tryVerify(function () { sheet = findChild(test.Window.window.contentItem, "concurrencySheet"); return sheet !== null })
        Harness.waitForFrame(sheet)
        mouseClick(findChild(sheet, "segment-2"))
        tryVerify(function () { return value === 4 }, 5000, "closed with " + value)
    }

    // --- The page over the state (the demo data) -----------------------------

    Component {
        id: screenComponent
        PairingDetailScreen {
            width: test.width
            height: test.height
        }
    }

    property int pops: 0

    function openScreen(id) {
        Harness.loadDemo()
        pops = 0
        const screen = createTemporaryObject(screenComponent, test, {
            pairing: Pairings.of(id).record,
            popAction: function () { test.pops += 1 }
        })
        verify(screen !== null)
        Harness.waitForFrame(screen)
        return screen
    }

    function sheetItem(name) {
        let found = null
        tryVerify(function () {
            found = findChild(test.Window.window.contentItem, name)
            return found !== null && found instanceof Item && found.visible
        }, 5000, name)
        Harness.waitForFrame(found)
        return found
    }

    function test_theDemoPairingWithConflictsIsInReview() {
        const screen = openScreen("photos")
        verify(screen.view.reviewMode)
        compare(screen.view.conflicts.length, 3)
        compare(screen.view.statusText, "Needs attention")
        verify(!findChild(screen, "detail-sync-now").enabled)
        verify(screen.resolution !== null)
    }

    function newestSheet() {
        tryVerify(function () { return Sheets.openSheets.length > 0 }, 5000, "a sheet is open")
        const sheet = Sheets.openSheets[Sheets.openSheets.length - 1]
        tryVerify(function () { return sheet.opened })
        return sheet
    }

    // Sync now asks HomeActions for a run of this pairing: one request, not
    // a preview; while it runs the page shows it and offers no second one,
    // and once it has ended Sync now is back.
    function test_syncNowRunsThePairingThroughHomeActions() {
        const screen = openScreen("sketches")
        const syncNow = findChild(screen, "detail-sync-now")
        verify(syncNow.enabled)
        const before = Harness.runRequests("sketches").length
        mouseClick(syncNow)
        tryVerify(function () { return Harness.hasRun("sketches") }, 5000, "a run started")
        const requests = Harness.runRequests("sketches")
        compare(requests.length, before + 1)
        compare(requests[requests.length - 1].previewOnly, false)
        verify(Harness.progressRun("sketches", 2, 5, "a.txt"))
        tryCompare(screen.view, "statusText", "Syncing 2 of 5")
        // Beside the counts, the bytes: 2 of 5 MiB, then half of the third.
        tryCompare(screen.view, "progress", 0.4)
        verify(Harness.moveBytes("sketches", 2, 524288))
        tryCompare(screen.view, "progress", 0.5, 2000)
        verify(!syncNow.enabled, "no second run while one goes on")
        mouseClick(syncNow)
        wait(50)
        compare(Harness.runRequests("sketches").length, before + 1)

        verify(Harness.finishRun("sketches", { filesTransferred: 5 }))
        tryCompare(screen.view, "statusText", "Completed")
        verify(syncNow.enabled)
        compare(HomeActions.openTickets(), 0)
    }

    // Preview in the page's menu asks HomeActions for a preview run of this
    // pairing and shows its plan in the preview sheet; closing the sheet
    // starts nothing.
    function test_previewFromTheMenuShowsThePlanAndRunsNothing() {
        const screen = openScreen("sketches")
        const before = Harness.runRequests("sketches").length
        const menu = findChild(screen, "detail-menu")
        verify(menu.enabled)
        menu.menu.open()
        tryVerify(function () { return menu.menu.opened }, 5000, "the menu opened")
        const entry = findChild(menu.menu.contentItem, "preview") || menu.menu.itemAt(0)
        verify(entry)
        mouseClick(entry)
        tryVerify(function () { return Harness.hasRun("sketches") }, 5000, "a preview started")
        const requests = Harness.runRequests("sketches")
        compare(requests.length, before + 1)
        compare(requests[requests.length - 1].previewOnly, true)
        verify(Harness.endRunWithPlan("sketches", 3))
        const sheet = newestSheet()
        compare(findChild(sheet.content, "preview-rows").count, 3)
        keyClick(Qt.Key_Escape)
        tryVerify(function () { return Sheets.openSheets.length === 0 })
        wait(50)
        compare(Harness.runRequests("sketches").length, before + 1)
        compare(Harness.hasRun("sketches"), false)
        compare(HomeActions.openTickets(), 0)
        compare(pops, 0, "the page stays")
    }

    function test_deleteCancelledStaysConfirmedPops() {
        const screen = openScreen("sketches")
        screen.deleteHere()
        mouseClick(sheetItem("confirm-cancel"))
        wait(50)
        compare(pops, 0)
        verify(Pairings.of("sketches") !== null)
        tryVerify(function () { return findChild(test.Window.window.contentItem, "confirmDeleteSheet") === null })
        screen.deleteHere()
        mouseClick(sheetItem("confirm-delete"))
        tryCompare(test, "pops", 1)
        compare(Pairings.of("sketches"), null)
        wait(50)
        compare(pops, 1, "popped once")
    }

    SignalSpy {
        id: pairingChanges
        target: Pairings
        signalName: "changed"
    }

    function test_reChoosingTheSameConcurrencyStoresIt() {
        const screen = openScreen("sketches")
        const before = Pairings.of("sketches").record.concurrency
        pairingChanges.clear()
        screen.chooseConcurrency()
        const sheet = sheetItem("concurrencySheet")
        mouseClick(findChild(sheet, "segment-" + [1, 2, 4, 8].indexOf(before))) // qmllint disable type
        tryCompare(pairingChanges, "count", 1)
        compare(Pairings.of("sketches").record.concurrency, before)
        screen.chooseConcurrency()
        mouseClick(sheetItem("concurrency-cancel"))
        wait(50)
        compare(pairingChanges.count, 1, "Cancel stores nothing")
    }

    function test_keepTheirsCancelledChangesNothing() {
        Harness.loadDemo()
        const keep = Harness.addConflict("sketches", "a.txt", "a (conflict).txt")
        const screen = createTemporaryObject(screenComponent, test, { pairing: Pairings.of("sketches").record })
        Harness.waitForFrame(screen)
        compare(screen.view.conflicts.length, 1)
        mouseClick(findChild(screen, "conflict-keep-theirs"))
        mouseClick(sheetItem("confirm-cancel"))
        // Gone before the next test looks for its own sheet.
        tryVerify(function () { return Sheets.openSheets.length === 0 }, 5000, "the sheet closed")
        compare(Harness.conflictResolution(keep.id), "")
        compare(screen.view.conflicts.length, 1)
    }

    // The resolutions the page's controller starts, in order.
    Component {
        id: resolvingLog
        Connections {
            required property ConflictResolutionController resolution
            property var started: []
            target: resolution
            function onChanged() {
                for (const id of resolution.resolvingIds) {
                    if (started.indexOf(id) < 0)
                        started.push(id)
                }
            }
        }
    }

    // Keep theirs acts on the row it asked about, also when the list has
    // changed while the question was open (the card shows none by then).
    function test_keepTheirsConfirmedResolvesTheRowItAskedAbout() {
        const asked = storedConflicts(1)[0]
        const screen = createTemporaryObject(screenComponent, test, { pairing: Pairings.of("p1").record })
        Harness.waitForFrame(screen)
        const log = createTemporaryObject(resolvingLog, test, { resolution: screen.resolution })
        mouseClick(findChild(screen, "conflict-keep-theirs"))
        const confirm = sheetItem("confirm-delete")
        Harness.addConflict("p1", "g.txt", "g (c).txt")
        tryCompare(screen.view, "openCount", 2)
        mouseClick(confirm)
        tryVerify(function () { return log.started.length > 0 }, 5000, "a resolution started")
        compare(log.started, [asked.id])
        tryVerify(function () { return screen.resolution.resolvingIds.length === 0 }, 5000,
                  "the resolution ended")
        tryVerify(function () { return Sheets.openSheets.length === 0 }, 5000, "the sheet closed")
    }
}
