import QtQuick
import QtQuick.Templates
import QtQuick.Window
import QtTest
import Wendlemark.Harness
import Wendlemark.Kit
import Wendlemark.Screens
import Wendlemark.State

Item {
    id: container
    width: 1080
    height: 700

    Window {
        id: phone
        width: 390
        height: 844
        visible: true
    }

    Component {
        id: pairingsView
        PairingsView {}
    }

    SignalSpy {
        id: requests
        target: PairingsModel
        signalName: "requested"
    }

    TestCase {
        name: "Pairings"
        when: windowShown

        function init() {
            failOnWarning(/./)
            Harness.reset()
            requests.clear()
        }

        function call(fn) {
            let answer
            const args = Array.prototype.slice.call(arguments, 1)
            args.push(function (result) { answer = result })
            fn.apply(null, args)
            tryVerify(function () { return answer !== undefined })
            return answer
        }

        // Pairings "Alpha", "Beta", ... on one account, the last ones paused.
        function store(count, paused) {
            const account = { id: "a1", label: "Home NAS", kind: "webdav",
                              settings: { baseUrl: "https://dav.example.com/", username: "ann" } }
            const stored = call(Accounts.add, account, { password: "pw" })
            verify(stored.ok, stored.error)
            const names = ["Alpha", "Beta", "Gamma", "Delta"]
            for (let i = 0; i < count; ++i) {
                const added = Pairings.add({
                    id: "p" + i, name: names[i], localPath: "/srv/wendlemark-pairings-test/p" + i,
                    accountId: "a1", remotePrefix: "photos", direction: i === 1 ? "pull" : "push",
                    scheduleKind: "interval", intervalMinutes: 15 * (i + 1), paused: i >= count - (paused || 0),
                    concurrency: 4 })
                verify(added.ok, added.error)
            }
            PairingsModel.settle()
        }

        // A stored pairing as a map to change and store again.
        function editable(id) {
            const r = Pairings.of(id).record
            return { id: r.id, name: r.name, localPath: r.localPath, accountId: r.accountId,
                     remotePrefix: r.remotePrefix, direction: r.direction,
                     scheduleKind: r.scheduleKind, intervalMinutes: r.intervalMinutes,
                     paused: r.paused, concurrency: r.concurrency }
        }

        function open(parentItem) {
            const view = createTemporaryObject(pairingsView, parentItem,
                                               { width: parentItem.width,
                                                 height: parentItem.height })
            verify(view !== null)
            Harness.waitForFrame(view)
            return view
        }

        function args(i) {
            // The tools take the global Array for a method.
            return Array.prototype.slice.call(requests.signalArguments[i]) // qmllint disable type
        }

        function hover(row) {
            mouseMove(row, 40, row.height / 2)
            tryVerify(function () { return row.actionsShown })
        }

        function icon(ghost) {
            return findChild(ghost, "ghost-icon")
        }

        function test_pausedRowOffersResumeAndNoSync() {
            store(1, 1)
            const view = open(container)
            const row = findChild(view, "pairing-row-p0")
            verify(!row.actionsShown)
            verify(findChild(row, "pairing-chevron").visible)
            hover(row)
            verify(!findChild(row, "pairing-chevron").visible)
            const sync = findChild(row, "pairing-sync-p0")
            compare(sync.enabled, false)
            compare(icon(sync).color, NativeColors.current.inkMuted)
            const pause = findChild(row, "pairing-pause-p0")
            compare(pause.Accessible.name, "Resume Alpha")
            compare(icon(pause).name, "play_arrow")
            compare(icon(findChild(row, "pairing-preview-p0")).color, NativeColors.current.ink)
            const status = findChild(row, "pairing-status")
            compare(status.text, "Paused")
            compare(status.color, NativeColors.current.inkSecondary)
            compare(row.schedule, "Paused")

            mouseClick(pause)
            compare(requests.count, 1)
            compare(args(0), ["resume", "p0"])
            tryCompare(status, "text", "Never synced")
        }

        function test_ghostClickMakesOneRequestAndOpensNothing() {
            store(2)
            const view = open(container)
            const row = findChild(view, "pairing-row-p1")
            hover(row)
            mouseClick(findChild(row, "pairing-sync-p1"))
            compare(requests.count, 1)
            compare(args(0), ["sync", "p1"])
            tryVerify(function () { return Harness.runnerCalls() === 1 })
            mouseClick(findChild(row, "pairing-preview-p1"))
            compare(requests.count, 2)
            compare(args(1), ["preview", "p1"])
            // The line itself opens the pairing.
            mouseClick(row, 40, row.height / 2)
            compare(requests.count, 3)
            compare(args(2), ["open", "p1"])
        }

        function test_keyboardOnTheLineOrAnActionShowsTheActions() {
            store(2)
            const view = open(container)
            const row = findChild(view, "pairing-row-p0")
            verify(!row.actionsShown)
            row.forceActiveFocus()
            verify(row.actionsShown)
            keyClick(Qt.Key_Tab)
            const sync = findChild(row, "pairing-sync-p0")
            verify(sync.activeFocus)
            verify(row.actionsShown)
            keyClick(Qt.Key_Space)
            compare(requests.count, 1)
            compare(args(0), ["sync", "p0"])
        }

        // Return and Enter press the focused action as Space does, and only
        // it: the line under it opens nothing. Return on the line opens it;
        // the Menu key and Shift+F10 put the keyboard on its actions.
        function test_returnOnAnActionPressesItAndTheLineOpensByReturn() {
            store(2)
            const view = open(container)
            const row = findChild(view, "pairing-row-p0")
            row.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab)
            verify(findChild(row, "pairing-sync-p0").activeFocus)
            keyClick(Qt.Key_Return)
            compare(requests.count, 1)
            compare(args(0), ["sync", "p0"])
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Enter)
            compare(requests.count, 2)
            compare(args(1), ["pause", "p0"])
            row.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            compare(requests.count, 3)
            compare(args(2), ["open", "p0"])
            // p1 stays as it was: its first action can act.
            const other = findChild(view, "pairing-row-p1")
            other.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Menu)
            verify(findChild(other, "pairing-sync-p1").activeFocus, "the Menu key reaches the actions")
            other.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_F10, Qt.ShiftModifier)
            verify(findChild(other, "pairing-sync-p1").activeFocus, "and so does Shift+F10")
        }

        function test_syncAllRequestsEveryPairingPausedOnesToo() {
            store(3, 1)
            const view = open(container)
            mouseClick(findChild(view, "pairings-sync-all"))
            compare(requests.count, 3)
            // The tools take a list literal for a C++ list.
            compare([0, 1, 2].map(function (i) { return args(i)[1] }), ["p0", "p1", "p2"]) // qmllint disable type
            // The coordinator runs one at a time.
            tryVerify(function () { return Harness.runnerCalls() === 1 })
        }

        function test_syncingShowsItsCountsOnlyOnTheCompactLayout() {
            store(1)
            verify(Harness.progressRun("p0", 3, 10, "photo-3.jpg"))
            PairingsModel.settle()
            const desktop = open(container)
            const line = findChild(desktop, "pairing-row-p0")
            compare(findChild(line, "pairing-status").text, "Syncing")
            compare(findChild(line, "pairing-last-sync").text, "")
            const compact = open(phone.contentItem)
            const word = findChild(findChild(compact, "pairing-row-p0"), "pairing-status-word")
            compare(word.word, "Syncing")
            compare(word.detail, "3/10")
        }

        // "Last sync" is when a run last synced: a failed run since then
        // does not make it "just now".
        function test_lastSyncIsTheLastRunThatSynced() {
            store(1)
            verify(Harness.startRun("p0"))
            verify(Harness.finishRun("p0", { filesTransferred: 3 }))
            const view = open(container)
            const cell = findChild(findChild(view, "pairing-row-p0"), "pairing-last-sync")
            tryCompare(cell, "text", "just now")
            Harness.setNow(Harness.nowMs + 2 * 3600 * 1000)
            verify(Harness.startRun("p0"))
            verify(Harness.failRun("p0", "Exception: WebDAV MKCOL failed with 401 for .wendlemark"))
            PairingsModel.settle()
            tryCompare(cell, "text", "2h")
        }

        function test_aRunsBytesShowInABarBesideItsCounts() {
            store(1)
            const desktop = open(container)
            const line = findChild(desktop, "pairing-row-p0")
            const bar = findChild(line, "pairing-progress")
            verify(!bar.visible, "no run: no bar")
            // 3 of 10 files of 1 MiB done, and half of the fourth moving.
            verify(Harness.progressRun("p0", 3, 10, ""))
            tryVerify(function () { return bar.visible && Math.abs(bar.value - 0.3) < 1e-9 })
            verify(Harness.moveBytes("p0", 3, 524288))
            tryVerify(function () { return Math.abs(bar.value - 0.35) < 1e-9 }, 2000)
            compare(findChild(line, "pairing-status").text, "Syncing")
            const compact = open(phone.contentItem)
            const row = findChild(compact, "pairing-row-p0")
            compare(findChild(row, "pairing-status-word").detail, "3/10")
            tryVerify(function () {
                const compactBar = findChild(row, "pairing-progress")
                return compactBar.visible && Math.abs(compactBar.value - 0.35) < 1e-9
            })
            verify(Harness.finishRun("p0", { filesTransferred: 10 }))
            tryVerify(function () { return !bar.visible })
        }

        function test_aStatusCutShortInItsRowReadsWholeInItsToolTip() {
            // Spanish "Remote storage unreachable" takes more than the two
            // lines of the status column.
            Harness.setLanguage("es")
            store(2, 1)
            verify(Harness.startRun("p0"))
            verify(Harness.failRun("p0", "SocketError: Connection refused"))
            PairingsModel.settle()
            const view = open(container)
            const status = findChild(findChild(view, "pairing-row-p0"), "pairing-status")
            tryVerify(function () { return status.truncated }, 2000, status.text)
            mouseMove(status, 10, status.height / 2)
            tryVerify(function () { return status.ToolTip.visible }, 3000)
            compare(status.ToolTip.text, status.text)
            // A status read whole ("Paused") has none.
            const whole = findChild(findChild(view, "pairing-row-p1"), "pairing-status")
            verify(!whole.truncated)
            mouseMove(whole, 10, whole.height / 2)
            wait(700)
            verify(!whole.ToolTip.visible)
        }

        // At the smallest window (860 less the sidebar) the route stands
        // under the name, and the columns keep the room their titles and
        // statuses need; from the preferred widths up, six columns as ever.
        function test_aNarrowTableKeepsItsTitlesAndStatusesWhole() {
            Harness.setLanguage("de")
            store(3, 1)
            const narrow = createTemporaryObject(pairingsView, container, { width: 647, height: 560 })
            Harness.waitForFrame(narrow)
            const header = findChild(narrow, "pairings-table-header")
            for (let i = 0; i < 4; ++i) {
                const title = findChild(header, "table-title-" + i)
                verify(title.text !== "" && !title.truncated, title.text)
            }
            verify(findChild(header, "table-title-5") === null, "five columns")
            for (let p = 0; p < 3; ++p) {
                const row = findChild(narrow, "pairing-row-p" + p)
                const status = findChild(row, "pairing-status")
                verify(!status.truncated && status.contentWidth <= status.width + 1, status.text)
                const route = findChild(row, "pairing-stacked-route")
                verify(route.visible)
                verify(route.mapToItem(row, 0, 0).y > 20, "under the name")
            }
            const wide = open(container)
            const wideRow = findChild(wide, "pairing-row-p0")
            verify(!findChild(wideRow, "pairing-stacked-route").visible)
            verify(findChild(findChild(wide, "pairings-table-header"), "table-title-5") !== null)
        }

        function test_progressKeepsTheDelegatesAndTheHover() {
            store(3)
            const view = open(container)
            const list = findChild(view, "pairings-list")
            const rows = [0, 1, 2].map(function (i) { return list.itemAtIndex(i) })
            const hovered = findChild(view, "pairing-row-p0")
            hover(hovered)
            for (let i = 1; i <= 200; ++i) {
                verify(Harness.progressRun("p1", i, 200, "file-" + i))
                wait(0)
            }
            PairingsModel.settle()
            compare(findChild(findChild(view, "pairing-row-p1"), "pairing-status").text, "Syncing")
            compare([0, 1, 2].map(function (i) { return list.itemAtIndex(i) }), rows)
            verify(hovered.actionsShown)
        }

        function test_listChangesMoveRowsWithoutAReset() {
            store(3)
            const view = open(container)
            const list = findChild(view, "pairings-list")
            const beta = findChild(view, "pairing-row-p1")
            const gamma = findChild(view, "pairing-row-p2")
            // Renamed to the end: a move.
            const renamed = editable("p0")
            renamed.name = "Zeta"
            verify(Pairings.update(renamed).ok) // qmllint disable type
            PairingsModel.settle()
            Harness.waitForFrame(list)
            compare(list.itemAtIndex(0), beta)
            compare(list.itemAtIndex(1), gamma)
            compare(list.itemAtIndex(2).pairingId, "p0")
            compare(list.itemAtIndex(2).name, "Zeta")
            // Removed: the others stay as they are.
            verify(call(Pairings.remove, "p0").ok)
            PairingsModel.settle()
            Harness.waitForFrame(list)
            compare(list.count, 2)
            compare(list.itemAtIndex(0), beta)
            compare(list.itemAtIndex(1), gamma)
        }

        function test_emptyShowsNoTableAndNoSyncAll() {
            const view = open(container)
            verify(findChild(view, "pairings-empty").visible)
            verify(!findChild(view, "pairings-table-header").visible)
            compare(findChild(view, "pairings-sync-all").visible, false)
            compare(findChild(view, "desktop-header-subtitle").text, "Nothing configured yet")
        }

        function test_headerSummaryAndConflicts() {
            store(3, 1)
            const view = open(container)
            compare(PairingsModel.subtitle, "3 pairings · 0 in sync · 1 paused")
            compare(PairingsModel.warning, "")
            tryVerify(function () { return PairingsModel.nextRunLine !== "" })
            compare(PairingsModel.nextRunLine, "Next scheduled run in 15m")
            compare(findChild(view, "pairings-next-run").text, "Next scheduled run in 15m")
            compare(findChild(view, "pairing-row-p0").schedule, "Every 15m · next in 15m")
            const row = findChild(view, "pairing-row-p1")
            compare(row.route, "Home NAS/photos")
            compare(row.arrow, "←")
        }
    }
}
