import QtQuick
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

    readonly property Palette colors: NativeColors.current

    Window {
        id: phone
        width: 390
        height: 844
        visible: true
        Item {
            id: phoneItem
            anchors.fill: parent
        }
    }

    Component {
        id: view
        ActivityView {
            anchors.fill: parent
            clock: function () { return Harness.nowMs }
        }
    }

    QtObject {
        id: scroller
        property Flickable list: null
    }

    SignalSpy {
        id: resets
        signalName: "modelReset"
    }
    SignalSpy {
        id: inserts
        signalName: "rowsInserted"
    }

    TestCase {
        name: "ActivityView"
        when: windowShown

        function init() {
            failOnWarning(/./)
            Harness.reset()
        }

        // A run of `pairingId` started `hoursAgo` before the harness's clock.
        function record(pairingId, hoursAgo, status, durationMs) {
            return { pairingId: pairingId,
                     report: { startedAtMs: Harness.nowMs - hoursAgo * 3600000,
                               durationMs: durationMs === undefined ? 1234 : durationMs,
                               filesTransferred: 3, filesDeleted: 1, status: status || "ok" } }
        }

        function store(records) {
            let answer
            Accounts.add({ id: "a1", label: "Cloud", kind: "webdav",
                           settings: { baseUrl: "https://dav.example.com/", username: "ann" } },
                         { password: "pw" },
                         function (result) { answer = result })
            tryVerify(function () { return answer !== undefined })
            verify(answer.ok, answer.error)
            for (const [id, name] of [["p-photos", "Photos"], ["p-docs", "Documents"]]) {
                const added = Pairings.add({ id: id, name: name, localPath: "/tmp/wendlemark-activity-test/" + id,
                                             accountId: "a1", remotePrefix: id, direction: "push",
                                             scheduleKind: "manual", paused: false, concurrency: 4 })
                verify(added.ok, added.error)
            }
            for (const r of records)
                Harness.addReport(r.pairingId, r.report)
            tryCompare(Activity, "recentCount", records.length)
        }

        // A stored pairing as a map to change and store again.
        function editable(id) {
            const r = Pairings.of(id).record
            return { id: r.id, name: r.name, localPath: r.localPath, accountId: r.accountId,
                     remotePrefix: r.remotePrefix, direction: r.direction,
                     scheduleKind: r.scheduleKind, intervalMinutes: r.intervalMinutes,
                     paused: r.paused, concurrency: r.concurrency }
        }

        function make(parentItem, records) {
            store(records)
            const v = createTemporaryObject(view, parentItem)
            verify(v)
            Harness.waitForFrame(v)
            return v
        }

        function texts(item) {
            let out = []
            if (item.text !== undefined && typeof item.text === "string" && item.visible)
                out.push(item.text)
            for (let i = 0; i < item.children.length; ++i)
                out = out.concat(texts(item.children[i]))
            return out
        }

        function textItem(item, text) {
            if (item.text === text && item.visible)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = textItem(item.children[i], text)
                if (found)
                    return found
            }
            return null
        }

        function list(v) {
            const l = findChild(v, "activity-list")
            verify(l)
            return l
        }

        function test_desktopLinesShowTheRun() {
            const v = make(container, [record("p-photos", 1, "ok"), record("p-gone", 2, "failed", 0)])
            const l = list(v)
            tryVerify(function () { return l.itemAtIndex(2) !== null })
            const ok = l.itemAtIndex(1)
            const failed = l.itemAtIndex(2)
            compare(texts(ok).slice(0, 5), [Qt.formatTime(new Date(Harness.nowMs - 3600000), "HH:mm"), "Photos",
                                            "Completed", "3 transferred · 1 deleted", "1.2 s"])
            const completed = textItem(ok, "Completed")
            compare(String(completed.color), String(container.colors.ink))
            compare(completed.font.weight, Font.Normal)
            // A pairing that is gone shows its id; no duration, no last cell.
            compare(texts(failed).slice(1, 5), ["p-gone", "Failed", "3 transferred · 1 deleted", ""])
            const label = textItem(failed, "Failed")
            compare(String(label.color), String(container.colors.danger))
            compare(label.font.weight, Font.DemiBold)
            verify(texts(v).indexOf("2 runs in the last three days · Most recent first") >= 0)
        }

        function test_aRunStoppedAtTheDeleteGuardShowsWhatItWouldHaveDeleted() {
            // As the controller records it: nothing transferred, nothing
            // deleted, 16 deletes waiting for approval.
            store([])
            verify(Harness.stopAtDeleteGuard("p-photos", 16, 20))
            tryCompare(Activity, "recentCount", 1)
            const v = createTemporaryObject(view, container)
            Harness.waitForFrame(v)
            const l = list(v)
            tryVerify(function () { return l.itemAtIndex(1) !== null })
            const line = texts(l.itemAtIndex(1))
            compare(line.slice(1, 4), ["Photos", "Needs attention",
                                       "0 transferred · This run would delete 16 of 20 files on the destination"])
            verify(line.join(" ").indexOf("16 deleted") < 0, line.join(" | "))
        }

        function test_compactRowsLeaveOutCompleted() {
            const v = make(phoneItem, [record("p-photos", 1, "ok"), record("p-docs", 2, "partial", 0)])
            const l = list(v)
            v.scrollController = scroller
            compare(scroller.list, l)
            tryVerify(function () { return l.itemAtIndex(2) !== null })
            compare(texts(l.itemAtIndex(0)), ["TODAY · MAR 5"])
            const ok = l.itemAtIndex(1)
            compare(textItem(ok, "Completed"), null)
            verify(texts(ok).indexOf("3 transferred · 1 deleted · 1.2 s") >= 0)
            const partial = l.itemAtIndex(2)
            const label = textItem(partial, "Partial")
            verify(label)
            compare(String(label.color), String(container.colors.warning))
            verify(texts(partial).indexOf("3 transferred · 1 deleted") >= 0)
            verify(texts(v).indexOf("Most recent first") >= 0)
        }

        function test_theCountCoversSeventyTwoHours() {
            const v = make(container, [record("p-photos", 1), record("p-docs", 72),
                                       record("p-docs", 72 + 1 / 3600000)])
            // Three listed, two of them started within the 72 hours.
            compare(v.model.recordCount, 3)
            verify(texts(v).indexOf("2 runs in the last three days · Most recent first") >= 0, texts(v))
            const run = record("p-photos", 0.1)
            Harness.addReport(run.pairingId, run.report)
            tryVerify(function () { return texts(v).indexOf("3 runs in the last three days · Most recent first") >= 0 })
        }

        function test_aLanguageChangeRelabelsInPlace() {
            const v = make(container, [record("p-photos", 1, "failed")])
            resets.target = v.model
            resets.clear()
            Harness.setLanguage("de")
            compare(v.model.row(0).heading, "Heute · 5. März")
            compare(v.model.row(1).statusLabel, "Fehlgeschlagen")
            tryVerify(function () { return texts(v).indexOf("1 Lauf in den letzten drei Tagen · Neueste zuerst") >= 0 }, 1000, String(texts(v)))
            compare(resets.count, 0)
        }

        function test_empty_data() {
            return [{ tag: "desktop", parent: container }, { tag: "compact", parent: phoneItem }]
        }
        function test_empty(data) {
            const v = make(data.parent, [])
            verify(texts(v).indexOf("No syncs recorded yet") >= 0)
            verify(findChild(v, "activity-empty"))
            verify(!list(v).visible)
        }

        function test_aRenameAndARunSharingAStartRelabelInPlace() {
            const first = record("p-docs", 2, "failed")
            const v = make(container, [record("p-photos", 1), first])
            resets.target = v.model
            resets.clear()
            const renamed = editable("p-photos")
            renamed.name = "Pictures"
            verify(Pairings.update(renamed).ok) // qmllint disable type
            tryCompare(v.model.row(1), "name", "Pictures")
            compare(v.model.row(2).statusLabel, "Failed")
            // A later run of Documents with the same start is listed first:
            // the row it takes over shows its texts, the earlier run follows.
            const later = { pairingId: "p-docs",
                            report: { startedAtMs: first.report.startedAtMs, durationMs: 0,
                                      filesTransferred: 7, filesDeleted: 0, status: "partial" } }
            Harness.addReport(later.pairingId, later.report)
            tryCompare(v.model, "recordCount", 3)
            compare(v.model.row(2).statusLabel, "Partial")
            compare(v.model.row(2).counts, "7 transferred · 0 deleted")
            compare(v.model.row(2).took, "")
            compare(v.model.row(3).statusLabel, "Failed")
            compare(v.model.row(3).took, "1.2 s")
            compare(resets.count, 0)
        }

        function test_aFinishedRunIsInsertedWithoutAReset() {
            const old = [record("p-photos", 1), record("p-docs", 30)]
            const v = make(container, old)
            const l = list(v)
            tryVerify(function () { return l.itemAtIndex(3) !== null })
            const kept = l.itemAtIndex(1)
            resets.target = v.model
            inserts.target = v.model
            resets.clear()
            inserts.clear()
            // A scripted run of Documents to its end, now.
            verify(Harness.finishRun("p-docs", { filesTransferred: 2, durationMs: 900, status: "partial" }))
            tryCompare(inserts, "count", 1)
            compare(resets.count, 0)
            compare(v.model.row(1).statusLabel, "Partial")
            // Under today's band, above the run that was first.
            compare(inserts.signalArguments[0][1], 1)
            compare(v.model.row(1).name, "Documents")
            compare(v.model.row(2).name, "Photos")
            tryVerify(function () { return l.itemAtIndex(2) === kept })
        }
    }
}
