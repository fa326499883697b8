import QtQuick
import QtTest
import Wendlemark.Harness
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
        verify(exported.ok, exported.error)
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
        compare(Pairings.list.length, 6)
        verify(Pairings.list.every(function (p) { return p.paused }))
        compare(Activity.recent.length, 0)
    }

    function test_importWithoutFileDialogsFails() {
        const answer = call(Setup.importSetup)
        compare(answer.ok, false)
        verify(answer.error.length > 0)
    }
}
