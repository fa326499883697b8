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

    SnackBars {
        id: snacks
        duration: 60000
    }

    TestCase {
        name: "DeletePairing"
        when: windowShown

        function init() {
            failOnWarning(/./)
            Harness.reset()
            Harness.loadDemo()
            container.Metrics.reducedMotion = true
            Messenger.host = snacks
        }

        function cleanup() {
            while (snacks.current !== "")
                snacks.next()
            container.Metrics.reducedMotion = false
        }

        function listed(id) {
            return Pairings.ids.indexOf(id) >= 0 // qmllint disable type
        }

        function test_deletePairing_data() {
            return [
                { tag: "cancel", answer: "confirm-cancel", fails: false, kept: true, snack: "" },
                { tag: "confirm", answer: "confirm-delete", fails: false, kept: false, snack: "" },
                { tag: "removal fails", answer: "confirm-delete", fails: true, kept: true, language: "de",
                  snack: "Die Verknüpfung konnte nicht gelöscht werden. Versuchen Sie es erneut." },
            ]
        }

        function test_deletePairing(data) {
            if (data.language)
                Harness.setLanguage(data.language)
            const pairing = Pairings.of(Pairings.ids[0]).record
            verify(listed(pairing.id))
            if (data.fails)
                Harness.failNextPairingRemoval()
            const r = { done: false, value: "unset" }
            PairingDeletion.run(pairing, { context: container }).then(function (v) {
                r.done = true
                r.value = v
            })
            const sheet = Sheets.openSheets[0]
            tryVerify(function () { return sheet.opened })
            if (!data.language)
                compare(findChild(sheet.content, "sheetTitle").text, "Delete pairing '" + pairing.name + "'?")
            mouseClick(findChild(sheet.content, data.answer))
            tryVerify(function () { return r.done }, 3000)
            compare(r.value, undefined)
            compare(listed(pairing.id), data.kept)
            compare(snacks.current, data.snack)
        }

        function test_theMessageShowsAfterTheCallerIsGone() {
            const pairing = Pairings.of(Pairings.ids[0]).record
            Harness.failNextPairingRemoval()
            const caller = Qt.createQmlObject("import QtQuick; Item {}", container)
            const r = { done: false }
            PairingDeletion.run(pairing, { context: caller }).then(function () { r.done = true })
            const sheet = Sheets.openSheets[0]
            tryVerify(function () { return sheet.opened })
            mouseClick(findChild(sheet.content, "confirm-delete"))
            caller.destroy()
            tryVerify(function () { return r.done }, 3000)
            compare(snacks.current, "Could not delete pairing. Try again.")
            verify(listed(pairing.id))
        }
    }
}
