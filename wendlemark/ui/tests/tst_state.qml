import QtQuick
import QtTest
import Wendlemark.Harness
import Wendlemark.State

TestCase {
    name: "State"

    function init() {
        failOnWarning(/./)
        Harness.reset()
    }

    function call(fn) {
        let answer
        const args = Array.prototype.slice.call(arguments, 1)
        args.push(function (result) { answer = result })
        fn.apply(null, args)
        tryVerify(function () { return answer !== undefined })
        return answer
    }

    SignalSpy {
        id: settingsChanges
        target: Settings
        signalName: "valueChanged"
    }

    function test_settingsReadAndSave() {
        compare(Settings.value.themeMode, "system")
        compare(Settings.value.onboardingCompleted, false)
        settingsChanges.clear()
        const saved = Settings.save({ themeMode: "dark", closeToTray: false })
        // The bridge answers with a map, whose keys the tools cannot see.
        verify(saved.ok, saved.error) // qmllint disable type
        compare(settingsChanges.count, 1)
        compare(Settings.value.themeMode, "dark")
        compare(Settings.value.closeToTray, false)
        // Fields left out keep their value.
        compare(Settings.value.notificationsEnabled, true)
        verify(Settings.completeOnboarding().ok)
        compare(Settings.value.onboardingCompleted, true)
        compare(Settings.value.themeMode, "dark")

        const refused = Settings.save({ themeMode: "sepia" })
        compare(refused.ok, false)
        verify(refused.error.indexOf("themeMode") >= 0, refused.error)
        compare(Settings.value.themeMode, "dark")
    }

    function account(id) {
        return { id: id, label: "Files " + id, kind: "webdav",
                 settings: { baseUrl: "https://dav.example.com/", username: "ann" } }
    }

    function test_accountsAddUpdateRemove() {
        compare(Accounts.ids.length, 0)
        let answer = call(Accounts.add, account("a1"), { password: "secret-one" })
        verify(answer.ok, answer.error)
        compare(Accounts.ids.length, 1)
        compare(Accounts.of(Accounts.ids[0]).value.label, "Files a1")
        compare(Accounts.of("a1").value.settings.username, "ann") // qmllint disable type
        compare(Accounts.of("missing"), null)
        // No secret in what QML gets.
        const value = Accounts.of("a1").value
        verify(JSON.stringify({ label: value.label, settings: value.settings })
               .indexOf("secret-one") < 0)

        const changed = account("a1")
        changed.label = "Renamed"
        answer = call(Accounts.update, changed, { password: "" })
        verify(answer.ok, answer.error)
        compare(Accounts.of("a1").value.label, "Renamed")

        verify(Pairings.add(pairing("p1", "a1")).ok)
        answer = call(Accounts.remove, "a1")
        compare(answer.ok, false)
        compare(answer.inUse, 1, JSON.stringify(answer))
        verify(call(Pairings.remove, "p1").ok)
        answer = call(Accounts.remove, "a1")
        verify(answer.ok, answer.error)
        compare(Accounts.ids.length, 0)
    }

    function test_descriptorsCarryTheFields() {
        // The bridge answers with a list, which the tools take for a C++ list.
        const kinds = Accounts.descriptors.map(function (d) { return d.kind }) // qmllint disable type
        compare(kinds, ["s3", "webdav", "sftp", "github"])
        const webdav = Accounts.descriptors[1]
        const password = webdav.fields.filter(function (f) { return f.id === "password" })[0]
        compare(password.secret, true)
        compare(typeof webdav.fields[0].required, "boolean")
    }

    function pairing(id, accountId) {
        return { id: id, name: "Pairing " + id, localPath: "/tmp/wendlemark-state-test/" + id,
                 accountId: accountId, remotePrefix: "backup/" + id, direction: "push",
                 scheduleKind: "manual", paused: false, concurrency: 4 }
    }

    function test_pairingsWriteThrough() {
        verify(call(Accounts.add, account("a1"), {}).ok)
        const added = Pairings.add(pairing("p1", "a1"))
        // The bridge answers with a map, whose keys the tools cannot see.
        verify(added.ok, added.error) // qmllint disable type
        const stored = Pairings.of("p1").record
        compare(stored.intervalMinutes, undefined)
        compare(stored.concurrency, 4)
        verify(Pairings.pause("p1").ok)
        compare(Pairings.of("p1").record.paused, true)
        verify(Pairings.resume("p1").ok)
        verify(Pairings.setConcurrency("p1", 8).ok)
        compare(Pairings.of(Pairings.ids[0]).record.concurrency, 8)
        compare(Pairings.setConcurrency("p1", 3).ok, false)

        const interval = pairing("p1", "a1")
        interval.scheduleKind = "interval"
        interval.intervalMinutes = 15
        verify(Pairings.update(interval).ok)
        compare(Pairings.of("p1").record.intervalMinutes, 15)
        tryVerify(function () { return Pairings.of("p1").schedule.scheduled })
        compare(Pairings.of("p1").schedule.nextRunAtMs, Harness.nowMs + 15 * 60000)

        compare(Pairings.pause("missing").ok, false)
    }

    function test_statusAndActivityFollowTheState() {
        verify(call(Accounts.add, account("a1"), { password: "pw" }).ok)
        // The bridge answers with a map, whose keys the tools cannot see.
        verify(Pairings.add(pairing("p1", "a1")).ok) // qmllint disable type
        const status = Pairings.of("p1")
        verify(status !== null)
        compare(status.status.kind, "idle")
        compare(status.status.report, undefined)
        compare(Pairings.of("missing"), null)
        compare(Activity.recentCount, 0)
        const counts = Activity.countsSince(Harness.nowMs - 72 * 3600000)
        verify(counts.ok, counts.error)
        compare(counts.value.total, 0)
        compare(Activity.countSince(Harness.nowMs - 72 * 3600000), { ok: true, value: 0 })
        compare(Harness.openConflictCounts(), {})
    }

    function test_demoHasEveryStatus() {
        Harness.loadDemo()
        compare(Harness.nowMs, 1709629200000)
        compare(Accounts.ids.length, 7)
        compare(Pairings.ids.length, 6)
        compare(Pairings.of("photos").status.kind, "idle")
        compare(Pairings.of("photos").status.report.status, "ok")
        compare(Pairings.of("sketches").status.kind, "idle")
        compare(Pairings.of("sketches").status.report, undefined)
        const music = Pairings.of("music").status
        compare(music.kind, "syncing")
        compare([music.done, music.total], [12, 40])
        verify(music.path.indexOf("Aurora") > 0)
        const documents = Pairings.of("documents").status
        compare(documents.kind, "attention")
        compare(documents.plan.deleteCount, 14)
        compare(documents.plan.targetFileCount, 30)
        compare(Pairings.of("code").status.kind, "error")
        verify(Pairings.of("code").status.message.indexOf("401") >= 0)
        compare(Pairings.of("archive").record.paused, true)
        compare(Harness.openConflictCounts()["photos"], 3)
        tryCompare(Activity, "recentCount", 60)
        const counts = Activity.countsSince(Harness.nowMs - 72 * 3600000).value
        compare(counts.total, 60)
        verify(counts.partial > 0 && counts.failed > 0)
        compare(counts.attention, 1)
        compare(counts.byPairing["sketches"], undefined)
        // The plain count agrees with the tally's total at any start,
        // a report started exactly at it included.
        for (const hours of [72, 24, 3, 0]) {
            const since = Harness.nowMs - hours * 3600000
            const one = Activity.countSince(since)
            verify(one.ok, one.error)
            compare(one.value, Activity.countsSince(since).value.total, hours + " hours")
        }
        const newest = Pairings.of("photos").runs
        for (let i = 0; i < 3; ++i) {
            const at = newest.at(i).startedAtMs
            compare(Activity.countSince(at).value, Activity.countsSince(at).value.total)
        }
        // The secretless account has no credentials: its fields alone.
        compare(Accounts.of("sftp-build").value.settings.host, "build.example.com")
    }

    function test_runsFollowTheHarness() {
        Harness.loadDemo()
        verify(Harness.finishRun("music", { filesTransferred: 40, bytesTransferred: 6e9 }))
        compare(Pairings.of("music").status.kind, "idle")
        compare(Pairings.of("music").status.report.bytesTransferred, 6e9)
        verify(Harness.setStatus("photos", { kind: "syncing", done: 1, total: 3 }))
        compare(Pairings.of("photos").status.total, 3)
        compare(Pairings.of("photos").status.path, undefined)
        verify(Harness.setStatus("photos", { kind: "error", message: "SocketError: gone" }))
        compare(Pairings.of("photos").status.message, "Bad state: SocketError: gone")
        // Paused pairings do not run.
        compare(Harness.startRun("archive"), false)
    }

    function test_aRunTheScheduleAskedForIsTheOnePlayed() {
        Harness.loadDemo()
        const before = Harness.runRequests("documents").length
        // Resuming the watched pairing arms its watch again, which asks for
        // a run at once; that run is still reading its credentials when the
        // harness is told to play a run of the pairing.
        Harness.holdKeychainReads(true)
        // The bridge answers with a map, whose keys the tools cannot see.
        verify(Pairings.pause("documents").ok) // qmllint disable type
        verify(Pairings.resume("documents").ok)
        tryVerify(function () { return Harness.keychainReadHeld("dav-home") })
        Harness.holdKeychainReads(false)
        verify(Harness.startRun("documents"))
        compare(Harness.runRequests("documents").length, before + 1)
        verify(Harness.finishRun("documents", { filesTransferred: 3 }))
        compare(Pairings.of("documents").status.kind, "idle")
        compare(Pairings.of("documents").status.report.filesTransferred, 3)
        compare(Harness.hasRun("documents"), false)
    }

    function test_aResetEndsAScheduledRunLeftOpen() {
        Harness.loadDemo()
        // The watch armed again asks for a run, which the test leaves open.
        verify(Pairings.pause("documents").ok) // qmllint disable type
        verify(Pairings.resume("documents").ok)
        tryVerify(function () { return Harness.hasRun("documents") })
        Harness.reset()
        compare(Harness.hasRun("documents"), false)
        // A pairing stored again under that id starts afresh.
        verify(call(Accounts.add, account("a1"), { password: "pw" }).ok)
        verify(Pairings.add(pairing("documents", "a1")).ok)
        compare(Pairings.of("documents").status.kind, "idle")
        compare(Pairings.of("documents").status.report, undefined)
    }

    // One object per stored record, following the state; a removed
    // pairing's object says so at once (it goes from the event loop) and
    // keeps its last record; an id nothing stored has gets null.
    function test_recordObjectsFollowTheState() {
        verify(call(Accounts.add, account("a1"), { password: "pw" }).ok)
        verify(Pairings.add(pairing("p1", "a1")).ok) // qmllint disable type
        const record = Pairings.of("p1")
        const owner = Accounts.of("a1")
        compare(record.record.name, "Pairing p1")
        compare(record.record.intervalMinutes, undefined)
        compare(owner.value.settings.username, "ann")
        compare(Pairings.of("p1"), record, "one object per pairing")

        const renamed = pairing("p1", "a1")
        renamed.name = "Renamed"
        renamed.scheduleKind = "interval"
        renamed.intervalMinutes = 30
        verify(Pairings.update(renamed).ok) // qmllint disable type
        compare(record.record.name, "Renamed")
        compare(record.record.intervalMinutes, 30)
        const relabelled = account("a1")
        relabelled.label = "Relabelled"
        verify(call(Accounts.update, relabelled, { password: "" }).ok)
        compare(owner.value.label, "Relabelled")

        let atRemoval
        const note = function () { atRemoval = { stored: record.stored, name: record.record.name } }
        Pairings.changed.connect(note)
        verify(call(Pairings.remove, "p1").ok)
        Pairings.changed.disconnect(note)
        compare(atRemoval, { stored: false, name: "Renamed" })
        compare(Pairings.of("p1"), null)
        compare(Accounts.of("missing"), null)
    }

    function test_aFailedRemovalKeepsThePairing() {
        Harness.loadDemo()
        Harness.failNextPairingRemoval()
        let answer = call(Pairings.remove, "sketches")
        compare(answer.ok, false)
        verify(answer.error.length > 0)
        verify(Pairings.of("sketches") !== null)
        answer = call(Pairings.remove, "sketches")
        verify(answer.ok, answer.error)
        compare(Pairings.of("sketches"), null)
        compare(Pairings.of("sketches"), null)
    }
}
