import QtQuick
import QtTest
import Wendlemark.Harness
import Wendlemark.Kit
import Wendlemark.Screens
import Wendlemark.State

Item {
    id: container
    width: 1080
    height: 700

    PlanDialogs {
        id: dialogs
    }
    // The root's: it answers the home actions.
    HomePlanDialogs {}
    Component {
        id: contextItem
        Item {}
    }

    function planOf(ops, targetFileCount) {
        return Harness.syncPlan({ ops: ops, targetFileCount: targetFileCount })
    }

    function uploads(count) {
        const ops = []
        for (let i = 0; i < count; ++i)
            ops.push({ kind: "upload", relPath: "f" + i + ".txt", sizeBytes: 1024 })
        return ops
    }

    function deletes(kind, count) {
        const ops = []
        for (let i = 0; i < count; ++i)
            ops.push({ kind: kind, relPath: kind + i + ".txt", sizeBytes: 0 })
        return ops
    }

    TestCase {
        id: test
        name: "PlanDialogs"
        when: windowShown

        function init() {
            failOnWarning(/./)
            Harness.reset()
            container.Metrics.reducedMotion = true
        }

        function cleanup() {
            for (const s of Sheets.openSheets)
                s.close(undefined)
            tryVerify(function () { return Sheets.openSheets.length === 0 })
            container.Metrics.reducedMotion = false
        }

        // Opens a sheet through `open`; the record fills in when it answers.
        function opened(open) {
            const r = { done: false, value: "unset", sheet: null }
            open().then(function (v) { r.done = true; r.value = v })
            r.sheet = Sheets.openSheets[Sheets.openSheets.length - 1]
            verify(r.sheet, "a sheet opened")
            tryVerify(function () { return r.sheet.opened })
            return r
        }

        function answered(r, expected) {
            tryVerify(function () { return r.done })
            compare(r.value, expected)
        }

        function rowsOf(r) {
            return findChild(r.sheet.content, "preview-rows").count
        }

        function test_anEmptyPlanCanOnlyBeClosed() {
            const r = opened(function () { return dialogs.showPreview(planOf([], 0), container) })
            const content = r.sheet.content
            compare(findChild(content, "preview-summary").text, "Nothing to do. Already in sync.")
            compare(rowsOf(r), 0)
            verify(!findChild(content, "preview-more").visible)
            verify(findChild(content, "preview-note").visible)
            verify(!findChild(content, "preview-run").enabled)
            mouseClick(findChild(content, "preview-close"))
            answered(r, false)
        }

        function test_twoHundredRowsThenHowManyMore_data() {
            return [
                { tag: "200", count: 200, more: "" },
                { tag: "201", count: 201, more: "… and 1 more" },
            ]
        }

        function test_twoHundredRowsThenHowManyMore(data) {
            const plan = planOf(uploads(data.count), data.count)
            const r = opened(function () { return dialogs.showPreview(plan, container) })
            compare(rowsOf(r), 200)
            const more = findChild(r.sheet.content, "preview-more")
            compare(more.visible, data.more !== "")
            compare(more.text, data.more)
            // The total counts every operation, also the unlisted one.
            compare(findChild(r.sheet.content, "preview-summary").text,
                    data.count + " to transfer (" + data.count + ".0 KB), 0 to delete.")
            mouseClick(findChild(r.sheet.content, "preview-run"))
            answered(r, true)
        }

        function test_ledgerRowsShowTheirMarksAndSizes() {
            const plan = container.planOf([
                { kind: "conflict", relPath: "both.txt", sizeBytes: 1536 },
                { kind: "deleteLocal", relPath: "gone.txt", sizeBytes: 0 },
            ], 5)
            const r = opened(function () { return dialogs.showPreview(plan, container) })
            const rows = findChild(r.sheet.content, "preview-rows")
            const conflict = rows.itemAt(0)
            verify(findChild(conflict, "ledger-triangle").visible)
            verify(!findChild(conflict, "ledger-mark").visible)
            compare(findChild(conflict, "ledger-size").text, "1.5 KB")
            const gone = rows.itemAt(1)
            compare(findChild(gone, "ledger-mark").text, "✕")
            compare(findChild(gone, "ledger-mark").color, NativeColors.current.danger)
            compare(findChild(gone, "ledger-path").color, NativeColors.current.inkMuted)
            verify(!findChild(gone, "ledger-size").visible)
        }

        function test_thePreviewsScrimAndEscapeAnswerNone_data() {
            return [{ tag: "scrim", key: false }, { tag: "escape", key: true }]
        }

        function test_thePreviewsScrimAndEscapeAnswerNone(data) {
            const r = opened(function () { return dialogs.showPreview(planOf(uploads(3), 3), container) })
            if (data.key)
                keyClick(Qt.Key_Escape)
            else
                mouseClick(container, 10, 690)
            answered(r, undefined)
        }

        // The scrim leaves it open; Escape gives the safe answer, keeping
        // the files.
        function test_theDeleteConfirmationIgnoresTheScrimAndEscapeKeepsTheFiles() {
            const plan = container.planOf(container.deletes("deleteLocal", 5).concat(container.deletes("deleteRemote", 7)), 40)
            const r = opened(function () { return dialogs.showAttention(plan, "Photos", container) })
            mouseClick(container, 10, 690)
            wait(50)
            verify(r.sheet.opened)
            verify(!r.done)
            const content = r.sheet.content
            compare(findChild(content, "attention-eyebrow").text, "REVIEW BEFORE IT RUNS")
            compare(findChild(content, "attention-keep").text, "Keep everything")
            compare(findChild(content, "attention-delete").text, "Delete 12 files")
            compare(findChild(content, "attention-lines").text.split("\n")[0], "− local: deleteLocal0.txt")
            keyClick(Qt.Key_Escape)
            answered(r, false)
        }

        function newestSheet() {
            tryVerify(function () { return Sheets.openSheets.length === 1 })
            const sheet = Sheets.openSheets[0]
            tryVerify(function () { return sheet.opened })
            return sheet
        }

        function test_approvingTheDeletesMakesOneRequestWithTheirCount() {
            Harness.loadDemo()
            const context = createTemporaryObject(contextItem, container)
            let ended
            HomeActions.sync(context, "photos", function (result) { ended = result })
            tryVerify(function () { return Harness.hasRun("photos") })
            const before = Harness.runRequests("photos").length
            verify(Harness.stopAtDeleteGuard("photos", 12, 20))
            const sheet = newestSheet()
            const remove = findChild(sheet.content, "attention-delete")
            compare(remove.text, "Delete 12 files")
            compare(findChild(sheet.content, "attention-lines").text.split("\n")[0],
                    "− Old reports/report-2010.pdf")
            mouseClick(remove)
            tryVerify(function () { return Harness.hasRun("photos") })
            const requests = Harness.runRequests("photos")
            compare(requests.length, before + 1)
            compare(requests[requests.length - 1].previewOnly, false)
            compare(requests[requests.length - 1].approvedDeleteCount, 12)
            verify(Harness.finishRun("photos", { filesDeleted: 12 }))
            tryVerify(function () { return ended !== undefined })
            verify(ended.ok, ended.error)
            compare(Sheets.openSheets.length, 0)
            compare(HomeActions.openTickets(), 0)
        }

        function test_keepingTheFilesMakesNoRequest() {
            Harness.loadDemo()
            const context = createTemporaryObject(contextItem, container)
            let ended
            HomeActions.sync(context, "photos", function (result) { ended = result })
            tryVerify(function () { return Harness.hasRun("photos") })
            const before = Harness.runRequests("photos").length
            verify(Harness.stopAtDeleteGuard("photos", 12, 20))
            mouseClick(findChild(newestSheet().content, "attention-keep"))
            tryVerify(function () { return ended !== undefined })
            compare(Harness.runRequests("photos").length, before)
            compare(Harness.hasRun("photos"), false)
        }

        function test_aPreviewClosedByItsScrimMakesNoRequest() {
            Harness.loadDemo()
            const context = createTemporaryObject(contextItem, container)
            let ended
            HomeActions.preview(context, "photos", function (result) { ended = result })
            tryVerify(function () { return Harness.hasRun("photos") })
            const before = Harness.runRequests("photos").length
            compare(Harness.runRequests("photos")[before - 1].previewOnly, true)
            verify(Harness.endRunWithPlan("photos", 3))
            const sheet = newestSheet()
            compare(findChild(sheet.content, "preview-rows").count, 3)
            mouseClick(container, 10, 690)
            tryVerify(function () { return ended !== undefined })
            compare(Harness.runRequests("photos").length, before)
            compare(Harness.hasRun("photos"), false)
            compare(HomeActions.openTickets(), 0)
        }
    }
}
