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
            compare(Status.of("photos").value.kind, "attention")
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
            compare(Status.of("documents").value.kind, "attention")
            verify(Harness.finishRun("sketches", { filesTransferred: 1 }))
            tryVerify(function () { return ended !== undefined })
            verify(ended.ok, ended.error)
        }

        function test_detailShowsConflictsAndReports() {
            const detail = PairingDetail.of("photos")
            compare(detail.conflicts.length, 3)
            verify(detail.conflicts[0].relPath.length > 0)
            verify(detail.runs.count > 5)
            verify(detail.runs.at(0).startedAtMs >= detail.runs.at(1).startedAtMs)
            compare(PairingDetail.of("missing"), null)
        }

        function test_filterRulesReorderAndReplace() {
            const rules = FilterRules.of("photos")
            const stored = function () { return Harness.filterRuleMaps(rules.rules) }
            verify(stored().length > 1)
            compare(stored()[0].id, "photos:raw")
            compare(stored()[0].rule.minSizeBytes, 50000000)
            compare(stored()[0].rule.maxSizeBytes, undefined)
            const ids = stored().map(function (r) { return r.id }).reverse()
            verify(rules.reorder(ids).ok)
            compare(stored()[stored().length - 1].id, "photos:raw")
            const one = stored()[0]
            one.rule.pattern = "**/*.psd"
            verify(rules.replace([one]).ok)
            compare(stored().length, 1)
            compare(stored()[0].rule.pattern, "**/*.psd")
            one.rule.pattern = "../outside"
            const refused = rules.replace([one])
            compare(refused.ok, false)
            verify(refused.error.indexOf("must be a safe relative glob") >= 0, refused.error)
            compare(stored()[0].rule.pattern, "**/*.psd")
        }

        function test_theEnabledRuleCountFollowsTheRules() {
            const rules = FilterRules.of("photos")
            // Plain objects, so that a change below stays in them.
            const records = Harness.filterRuleMaps(rules.rules)
            verify(records.length > 1)
            const on = records.filter(function (r) { return r.rule.enabled }).length
            compare(rules.enabledCount, on)
            records[0].rule.enabled = !records[0].rule.enabled
            verify(rules.replace(records).ok)
            compare(rules.enabledCount, records[0].rule.enabled ? on + 1 : on - 1)
            verify(rules.replace([]).ok)
            compare(rules.enabledCount, 0)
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
