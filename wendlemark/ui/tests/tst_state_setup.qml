import QtQuick
import QtTest
import Wendlemark.Harness
import Wendlemark.L10n
import Wendlemark.State

TestCase {
    name: "StateSetupAndApp"

    function init() {
        failOnWarning(/./)
        Harness.loadDemo()
    }

    function call(fn) {
        let answer
        const args = Array.prototype.slice.call(arguments, 1)
        args.push(function (result) { answer = result })
        fn.apply(null, args)
        tryVerify(function () { return answer !== undefined })
        return answer
    }

    function test_theClockIsTheHarnessClock() {
        compare(App.now(), Harness.nowMs)
        Harness.setNow(Harness.nowMs + 90000)
        compare(App.now(), 1709629290000)
    }

    function test_versionLabelAndUpdateCheck() {
        compare(call(App.version).value, "2.0.1")
        verify(call(App.buildLabel).value.indexOf("2.0.1") >= 0)
        compare(call(App.checkForUpdates).value, null)
        Harness.setRelease("2.1.0")
        const newer = call(App.checkForUpdates)
        verify(newer.ok, newer.error)
        compare(newer.value.version, "2.1.0")
        verify(newer.value.downloadUrl.indexOf("https://") === 0)
        Harness.setUpdateFails(true)
        ignoreWarning(/update check failed/)
        const failed = call(App.checkForUpdates)
        compare(failed.ok, false)
        compare(failed.error, "Could not check for updates.")
    }

    function test_diagnosticsHoldNoSecret() {
        const report = call(App.diagnostics)
        verify(report.ok, report.error)
        verify(report.value.indexOf("Pairings: 6") >= 0, report.value)
        verify(report.value.indexOf("demo-password") < 0)
    }

    function test_documentsAndCodesRoundTrip() {
        const exported = Setup.exportDocument()
        // The bridge answers with a map, whose keys the tools cannot see.
        verify(exported.ok, exported.error) // qmllint disable type
        compare(exported.value.accounts.length, 7)
        compare(exported.value.pairings.length, 6)
        verify(JSON.stringify(exported.value).indexOf("demo-") < 0)

        const code = Setup.encodeCode(App.now())
        verify(code.ok, code.error)
        verify(code.value.indexOf("WENDLEMARK1:") === 0, code.value)
        const decoded = Setup.decodeCode(code.value, App.now())
        verify(decoded.ok, decoded.error)
        compare(decoded.value.pairings.length, 6)
        compare(Setup.decodeCode("hello", App.now()).ok, false)
        // Five minutes later the code has expired.
        compare(Setup.decodeCode(code.value, App.now() + 301000).ok, false)

        // A replacement waits for the runs under way.
        verify(Harness.finishRun("music", {}))
        const applied = call(Setup.applySetup, decoded.value)
        verify(applied.ok, applied.error)
        compare(Pairings.ids.length, 6)
        verify(Pairings.ids.every(function (id) { return Pairings.of(id).record.paused }))
        compare(Activity.recentCount, 0)
    }

    function test_importWithoutFileDialogsFails() {
        const answer = call(Setup.importSetup)
        compare(answer.ok, false)
        verify(answer.error.length > 0)
    }

    function test_fileDialogsTakeTheQueuedAnswers() {
        // A cancelled dialog.
        Harness.answerNextFile("")
        const cancelled = call(Setup.exportSetup)
        verify(cancelled.ok, cancelled.error)
        compare(cancelled.value, false)
        compare(Harness.filesAsked, 1)
        compare(Harness.lastFileDialog.kind, "save")
        compare(Harness.lastFileDialog.suggestedName, "wendlemark-setup.json")
        compare(Harness.lastFileDialog.extensions, ["json"])
        compare(Harness.lastFileDialog.label, "Wendlemark setup")

        // A dialog held open answers once the test does.
        const path = Harness.detailFolder() + "/exported.json"
        Harness.holdNextFile()
        let answer
        Setup.exportSetup(function (result) { answer = result })
        tryCompare(Harness, "filesHeld", 1)
        wait(20)
        compare(answer, undefined)
        verify(Harness.answerHeldFile(path))
        tryVerify(function () { return answer !== undefined })
        verify(answer.ok, answer.error)
        compare(answer.value, true)
        compare(Harness.filesHeld, 0)
        compare(Harness.filesAsked, 2)
        verify(!Harness.answerHeldFile(path))

        // The file written is read back by an import (open dialog), once
        // the run under way has ended.
        verify(Harness.finishRun("music", {}))
        Harness.answerNextFile(path)
        const imported = call(Setup.importSetup)
        verify(imported.ok, imported.error)
        compare(imported.value, true)
        compare(Harness.lastFileDialog.kind, "open")
        compare(Harness.lastFileDialog.suggestedName, "")
        compare(Pairings.ids.length, 6)

        // A reset cancels a dialog still held open.
        Harness.holdNextFile()
        let held
        Setup.exportSetup(function (result) { held = result })
        tryCompare(Harness, "filesHeld", 1)
        Harness.reset()
        tryVerify(function () { return held !== undefined })
        compare(held.value, false)
        compare(Harness.filesAsked, 0)
    }

    function test_failuresBecomeTheSetupMessages() {
        Harness.writeDetailFile("big.json", 2 * 1024 * 1024 + 1, Harness.nowMs)
        Harness.answerNextFile(Harness.detailFolder() + "/big.json")
        const tooLarge = call(Setup.importSetup)
        compare(tooLarge.ok, false)
        compare(tooLarge.errorKind, "format")
        compare(Setup.errorMessage(tooLarge, L10n),
                "That file is not a valid Wendlemark setup: Setup file exceeds 2 MiB")
        // Nothing on the device changed.
        compare(Pairings.ids.length, 6)
        Harness.setLanguage("de")
        compare(Setup.errorMessage(tooLarge, L10n),
                "Die Datei ist keine gültige Wendlemark-Konfiguration.")

        // A missing file, and a dialog that cannot be shown.
        Harness.answerNextFile(Harness.detailFolder() + "/missing.json")
        const missing = call(Setup.importSetup)
        compare(missing.errorKind, "other")
        compare(Setup.errorMessage(missing, L10n), "Die Datei konnte nicht gelesen werden.")
        Harness.setLanguage("en")
        compare(Setup.errorMessage(call(Setup.importSetup)), "That file could not be read.")
        compare(Setup.errorMessage({ errorKind: "accessDenied" }, L10n),
                "That file could not be read. Check its permissions.")
    }
}
