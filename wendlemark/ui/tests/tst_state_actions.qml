import QtQuick
import QtTest
import Wendlemark.Harness
import Wendlemark.L10n
import Wendlemark.State

Item {
    id: screen
    width: 400
    height: 300

    Component {
        id: contextItem
        Item {}
    }

    Component {
        id: snackSpy
        SignalSpy { signalName: "snackRequested" }
    }

    property var tickets: []

    Connections {
        target: HomeActions
        function onAttentionRequested(ticket, plan, pairingName, context) {
            screen.tickets.push({ kind: "attention", ticket: ticket, plan: plan,
                                  name: pairingName, context: context })
        }
    }

    TestCase {
        name: "StateActions"
        when: windowShown

        function init() {
            failOnWarning(/./)
            Harness.loadDemo()
            screen.tickets = []
        }

        function call(fn) {
            let answer
            const args = Array.prototype.slice.call(arguments, 1)
            args.push(function (result) { answer = result })
            fn.apply(null, args)
            tryVerify(function () { return answer !== undefined })
            return answer
        }

        function test_deleteGuardAsksTheScreenAndApprovalRunsAgain() {
            const context = createTemporaryObject(contextItem, screen)
            let ended
            HomeActions.sync(context, "photos", function (result) { ended = result })
            tryVerify(function () { return Harness.hasRun("photos") })
            verify(Harness.stopAtDeleteGuard("photos", 12, 20))
            tryVerify(function () { return screen.tickets.length === 1 })
            const asked = screen.tickets[0]
            compare(asked.kind, "attention")
            compare(asked.name, "Photos")
            compare(asked.plan.deleteCount, 12)
            compare(asked.context, context)
            verify(HomeActions.answer(asked.ticket, true))
            compare(HomeActions.answer(asked.ticket, true), false)
            // The approved request runs again.
            tryVerify(function () { return Harness.hasRun("photos") })
            verify(Harness.finishRun("photos", { filesDeleted: 12 }))
            tryVerify(function () { return ended !== undefined })
            verify(ended.ok, ended.error)
        }

        function test_aScreenThatGoesAwayKeepsTheFiles() {
            const context = createTemporaryObject(contextItem, screen)
            let ended
            HomeActions.sync(context, "photos", function (result) { ended = result })
            tryVerify(function () { return Harness.hasRun("photos") })
            verify(Harness.stopAtDeleteGuard("photos", 12, 20))
            tryVerify(function () { return screen.tickets.length === 1 })
            context.destroy()
            tryVerify(function () { return ended !== undefined })
            compare(HomeActions.openTickets(), 0)
            compare(Harness.hasRun("photos"), false)
            compare(Pairings.of("photos").status.kind, "attention")
        }

        function test_aHiddenScreenIsNotAsked() {
            const context = createTemporaryObject(contextItem, screen, { visible: false })
            let ended
            HomeActions.sync(context, "photos", function (result) { ended = result })
            tryVerify(function () { return Harness.hasRun("photos") })
            verify(Harness.stopAtDeleteGuard("photos", 12, 20))
            tryVerify(function () { return ended !== undefined })
            compare(screen.tickets.length, 0)
            compare(Harness.hasRun("photos"), false)
        }

        function test_aRunLeftOpenDoesNotOutliveItsData() {
            const context = createTemporaryObject(contextItem, screen)
            HomeActions.sync(context, "photos", function () {})
            tryVerify(function () { return Harness.hasRun("photos") })
            // The demo stored again while that run is open: the run the
            // watched pairing asks for as its watch is armed must be the one
            // played now, not a second one started once the old run ends.
            Harness.loadDemo()
            compare(Harness.hasRun("photos"), false)
            let ended
            HomeActions.sync(context, "sketches", function (result) { ended = result })
            tryVerify(function () { return Harness.hasRun("sketches") })
            compare(Harness.hasRun("documents"), false)
            compare(Harness.runRequests("documents").length, 1)
            compare(Pairings.of("documents").status.kind, "attention")
            verify(Harness.finishRun("sketches", { filesTransferred: 1 }))
            tryVerify(function () { return ended !== undefined })
            verify(ended.ok, ended.error)
        }

        function test_detailShowsConflictsAndReports() {
            const detail = Pairings.of("photos")
            compare(detail.conflicts.length, 3)
            verify(detail.conflicts[0].relPath.length > 0)
            verify(detail.runs.count > 5)
            verify(detail.runs.at(0).startedAtMs >= detail.runs.at(1).startedAtMs)
            compare(Pairings.of("missing"), null)
        }

        // The bytes a run moves announce the pairing's status and progress
        // alone: what binds to its record, conflicts, runs, rules or
        // schedule is not evaluated again at every step.
        function test_aRunsProgressAnnouncesOnlyTheStatus() {
            const pairing = Pairings.of("photos")
            // Every part read once, as the detail screen reads them.
            verify(pairing.record.name.length > 0)
            verify(pairing.conflicts.length > 0)
            verify(pairing.runs.count > 0)
            verify(pairing.enabledRuleCount >= 0)
            verify(pairing.schedule !== undefined)
            compare(pairing.progress, -1)
            const context = createTemporaryObject(contextItem, screen)
            HomeActions.sync(context, "photos")
            tryVerify(function () { return Harness.hasRun("photos") })
            verify(Harness.progressRun("photos", 1, 4, "a.jpg"))
            tryCompare(pairing, "progress", 0.25)
            const heard = {}
            const signals = ["recordChanged", "conflictsChanged", "rulesChanged", "scheduleChanged",
                             "statusChanged", "progressChanged"]
            const listeners = signals.map(function (name) {
                heard[name] = 0
                const listener = function () { heard[name] += 1 }
                pairing[name].connect(listener)
                return listener
            })
            // Each step past the pace's interval, so that each one shows.
            for (let step = 1; step <= 4; ++step) {
                verify(Harness.moveBytes("photos", 1, step * 262144))
                tryCompare(pairing, "progress", 0.25 + step / 16, 2000)
            }
            signals.forEach(function (name, i) { pairing[name].disconnect(listeners[i]) })
            verify(heard.statusChanged >= 4, heard.statusChanged)
            compare(heard.progressChanged, 4)
            compare([heard.recordChanged, heard.conflictsChanged, heard.rulesChanged,
                     heard.scheduleChanged], [0, 0, 0, 0])
            verify(Harness.finishRun("photos", {}))
        }

        function test_filterRulesReorderAndReplace() {
            const rules = Pairings.of("photos")
            const stored = function () { return Harness.filterRuleMaps(rules.rules) }
            verify(stored().length > 1)
            compare(stored()[0].id, "photos:raw")
            compare(stored()[0].rule.minSizeBytes, 50000000)
            compare(stored()[0].rule.maxSizeBytes, undefined)
            const ids = stored().map(function (r) { return r.id }).reverse()
            verify(rules.reorderRules(ids).ok)
            compare(stored()[stored().length - 1].id, "photos:raw")
            const one = stored()[0]
            one.rule.pattern = "**/*.psd"
            verify(rules.replaceRules([one]).ok)
            compare(stored().length, 1)
            compare(stored()[0].rule.pattern, "**/*.psd")
            one.rule.pattern = "../outside"
            const refused = rules.replaceRules([one])
            compare(refused.ok, false)
            verify(refused.error.indexOf("must be a safe relative glob") >= 0, refused.error)
            compare(stored()[0].rule.pattern, "**/*.psd")
        }

        function test_theEnabledRuleCountFollowsTheRules() {
            const rules = Pairings.of("photos")
            // Plain objects, so that a change below stays in them.
            const records = Harness.filterRuleMaps(rules.rules)
            verify(records.length > 1)
            const on = records.filter(function (r) { return r.rule.enabled }).length
            compare(rules.enabledRuleCount, on)
            records[0].rule.enabled = !records[0].rule.enabled
            verify(rules.replaceRules(records).ok)
            compare(rules.enabledRuleCount, records[0].rule.enabled ? on + 1 : on - 1)
            verify(rules.replaceRules([]).ok)
            compare(rules.enabledRuleCount, 0)
        }

        function test_resolvingWithoutCredentialsSaysSo() {
            verify(Pairings.add({ id: "builds", name: "Builds", localPath: "/home/ann/builds",
                                  accountId: "sftp-build", remotePrefix: "out",
                                  // The bridge answers with a map, whose keys the tools cannot see.
                                  direction: "pull", scheduleKind: "manual", concurrency: 4 }).ok) // qmllint disable type
            // The detail page's resolution, with nothing chosen.
            const owner = createTemporaryObject(contextItem, screen)
            const resolution = DetailResolution.create("builds", "/home/ann/builds", owner)
            verify(resolution !== null)
            const said = createTemporaryObject(snackSpy, screen, { target: resolution })
            resolution.apply([])
            tryCompare(said, "count", 1)
            compare(resolution.applying, false)
            compare(said.signalArguments[0][0], L10n.accountCredentialsMissing)
        }
    }
}
