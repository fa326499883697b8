import QtQuick
import QtQuick.Window
import QtTest
import Wendlemark.Harness
import Wendlemark.Kit
import Wendlemark.State
import Wendlemark.Screens

Item {
    id: container
    width: 1080
    height: 700

    // The root's snack bar overlay, as the application has it.
    SnackBars {
        id: snacks
    }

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

    TestCase {
        name: "PairingForm"
        when: windowShown

        function init() {
            Harness.reset()
            while (snacks.current !== "")
                snacks.next()
            container.Metrics.reducedMotion = true
            phoneItem.Metrics.reducedMotion = true
            addAccount("a1", "Bucket", "s3")
            addAccount("a2", "NAS", "sftp")
        }

        function cleanup() {
            for (const s of Sheets.openSheets)
                s.close(undefined)
            tryVerify(function () { return Sheets.openSheets.length === 0 })
            container.Metrics.reducedMotion = false
            phoneItem.Metrics.reducedMotion = false
        }

        function addAccount(id, label, kind) {
            let answer = null
            Accounts.add({ id: id, label: label, kind: kind, settings: {} }, {},
                         function (r) { answer = r })
            tryVerify(function () { return answer !== null })
            verify(answer.ok, answer.error)
        }

        function stored(overrides) {
            const p = Object.assign({ id: "p1", name: "Photos", localPath: "/home/me/Photos",
                                      accountId: "a1", remotePrefix: "photos", direction: "pull",
                                      scheduleKind: "manual", intervalMinutes: undefined,
                                      paused: false, concurrency: 2 }, overrides || {})
            const r = Pairings.add(p)
            // The bridge answers with a map, whose keys the tools cannot see.
            verify(r.ok, r.error) // qmllint disable type
            return Pairings.of(p.id).record
        }

        function open(pairing, context) {
            const r = { done: false }
            Forms.showPairingForm(context || container, pairing).then(function () { r.done = true })
            tryVerify(function () { return Sheets.openSheets.length > 0 })
            r.form = Sheets.openSheets[Sheets.openSheets.length - 1].content
            r.model = r.form.model
            return r
        }

        function type(form, key, text) {
            const field = findChild(form, key)
            verify(field, key)
            field.text = text
            field.textEdited()
        }

        function save(r) {
            mouseClick(findChild(r.form, "pairing-form-save"))
        }

        function snack() {
            return snacks.current
        }

        function chooseFolder(r, path) {
            Harness.answerNextFolder(path)
            mouseClick(findChild(r.form, "pairing-choose-folder"))
        }

        function fillNew(r) {
            type(r.form, "pairing-name", "  Photos ")
            chooseFolder(r, "/home/me/Photos")
            tryCompare(r.model, "localPath", "/home/me/Photos")
            r.model.accountId = "a1"
        }

        // A click outside keeps a form whose values changed (typed, chosen
        // or picked); an untouched one, or one whose change was undone, is
        // dismissed. Return in a field presses Create pairing.
        function test_aClickOutsideKeepsAChangedForm() {
            const plain = open(stored())
            mouseClick(container, 10, 690)
            tryVerify(function () { return plain.done }, 1000, "an untouched form is dismissed")

            const r = open(Pairings.of("p1").record)
            r.model.direction = "push"
            verify(r.model.changed)
            mouseClick(container, 10, 690)
            wait(50)
            verify(!r.done, "the changed form stays")
            r.model.direction = "pull"
            verify(!r.model.changed)
            type(r.form, "pairing-name", "Photos 2")
            verify(r.model.changed)
            type(r.form, "pairing-name", "Photos")
            mouseClick(container, 10, 690)
            tryVerify(function () { return r.done }, 1000, "undone, it is dismissed")

            const n = open(undefined)
            findChild(n.form, "pairing-name").forceActiveFocus()
            keyClick("X")
            keyClick(Qt.Key_Return)
            compare(snack(), "Name, folder and account are required.")
            verify(!n.done)
        }

        function test_aNewPairingStartsPushingManuallyWithFourTransfers() {
            const r = open(undefined)
            compare(r.form.title, "New pairing")
            compare(r.model.direction, "push")
            compare(r.model.scheduleValue, "manual")
            compare(findChild(r.form, "pairing-concurrency").currentText, "4")
            verify(findChild(r.form, "pairing-explainer").text.indexOf("this folder") >= 0)
        }

        function test_eachMissingValueShowsTheSnackBar_data() {
            return [{ tag: "name" }, { tag: "folder" }, { tag: "account" }]
        }

        function test_eachMissingValueShowsTheSnackBar(data) {
            const r = open(undefined)
            type(r.form, "pairing-name", data.tag === "name" ? "   " : "Photos")
            if (data.tag !== "folder") {
                chooseFolder(r, "/home/me/Photos")
                tryCompare(r.model, "localPath", "/home/me/Photos")
            }
            if (data.tag !== "account")
                r.model.accountId = "a1"
            save(r)
            tryCompare(snacks, "current", "Name, folder and account are required.")
            verify(!r.done)
            compare(Pairings.ids.length, 0)
        }

        function test_aNewPairingIsStoredTrimmed() {
            const r = open(undefined)
            fillNew(r)
            type(r.form, "pairing-prefix", " photos/2026  ")
            save(r)
            tryVerify(function () { return r.done })
            compare(Pairings.ids.length, 1)
            const p = Pairings.of(Pairings.ids[0]).record
            compare(p.name, "Photos")
            compare(p.remotePrefix, "photos/2026")
            compare(p.direction, "push")
            compare(p.scheduleKind, "manual")
            compare(p.concurrency, 4)
            compare(p.paused, false)
        }

        function test_remotePrefixesWithDotSegments_data() {
            return [
                { tag: "../x", prefix: "../x", stored: false },
                { tag: "a/./b", prefix: "a/./b", stored: false },
                { tag: "a..b", prefix: "a..b", stored: true },
            ]
        }

        function test_remotePrefixesWithDotSegments(data) {
            const r = open(undefined)
            fillNew(r)
            type(r.form, "pairing-prefix", data.prefix)
            save(r)
            if (data.stored) {
                tryVerify(function () { return r.done })
                compare(Pairings.of(Pairings.ids[0]).record.remotePrefix, data.prefix)
            } else {
                tryVerify(function () { return snack().startsWith("Save failed: ") }, 1000, snack())
                verify(snack().indexOf("segments") > 0, snack())
                verify(!r.done)
                compare(Pairings.ids.length, 0)
                compare(findChild(r.form, "pairing-prefix").text, data.prefix)
            }
        }

        function test_aStoredIntervalOutsideTheItemsShowsNoEntryAndIsKept() {
            const r = open(stored({ scheduleKind: "interval", intervalMinutes: 45 }))
            compare(findChild(r.form, "pairing-schedule").currentIndex, -1)
            save(r)
            tryVerify(function () { return r.done })
            compare(Pairings.of("p1").record.intervalMinutes, 45)
        }

        function test_anIntervalWithoutMinutesShowsEveryHourAndStaysWithout() {
            const r = open(stored({ scheduleKind: "interval" }))
            compare(findChild(r.form, "pairing-schedule").currentText, "Every hour")
            save(r)
            tryVerify(function () { return r.done })
            compare(Pairings.of("p1").record.scheduleKind, "interval")
            compare(Pairings.of("p1").record.intervalMinutes, undefined)
        }

        function test_aCompactWindowHasNoConcurrencyAndKeepsTheStoredOne() {
            const r = open(stored({ concurrency: 8 }), phoneItem)
            verify(!findChild(r.form, "pairing-concurrency").visible)
            r.model.concurrency = 1  // not shown, so not taken
            save(r)
            tryVerify(function () { return r.done })
            compare(Pairings.of("p1").record.concurrency, 8)
        }

        function test_anEditKeepsItsIdAndPausedState() {
            const before = stored({ paused: true })
            const r = open(before)
            compare(r.form.title, "Edit pairing")
            compare(findChild(r.form, "pairing-name").text, "Photos")
            type(r.form, "pairing-name", "Pictures")
            r.model.direction = "twoWay"
            save(r)
            tryVerify(function () { return r.done })
            compare(Pairings.ids.length, 1)
            const p = Pairings.of("p1").record
            compare(p.name, "Pictures")
            compare(p.direction, "twoWay")
            compare(p.paused, true)
        }

        function test_anotherAccountSwitchesThePrefixTextsAndKeepsTheText() {
            const r = open(undefined)
            r.model.accountId = "a1"
            const field = findChild(r.form, "pairing-prefix-field")
            compare(field.label, "Remote prefix")
            type(r.form, "pairing-prefix", "photos")
            r.model.accountId = "a2"
            verify(field.label !== "Remote prefix")
            compare(findChild(r.form, "pairing-prefix").text, "photos")
        }

        function test_theFolderDialogStartsInTheHomeFolder() {
            // Not in the program's working folder, which means nothing to
            // the user.
            const r = open(undefined)
            chooseFolder(r, "/home/me/Photos")
            tryCompare(r.model, "localPath", "/home/me/Photos")
            compare(Harness.lastFolderStart(), Harness.environment("HOME"))
            verify(Harness.lastFolderStart() !== "")
        }

        function test_aCancelledFolderDialogChangesNothing() {
            const r = open(stored())
            chooseFolder(r, "")
            wait(20)
            compare(r.model.localPath, "/home/me/Photos")
            verify(findChild(r.form, "pairing-explainer").text.indexOf("The remote leads") === 0)
        }
    }
}
