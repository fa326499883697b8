import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.Screens
import Wendlemark.State

// The full page of one pairing, pushed by HomeActions.open with the record
// that was selected. Everything it shows comes from the state as it is now:
// the stored record of the pairing (else the one it was opened with),
// its status, open conflicts, runs, schedule, filter rules and account. The
// conflict copies are described and resolved in the folder of the record the
// page was opened with: they lie where the runs that found them left them.
Item {
    id: screen

    // The pairing the page was opened with.
    property pairing pairing
    // Pops this page (set by whoever pushed it).
    property var popAction: null
    // The edit form and the filter manager; by default the screens that
    // provide them (showPairingForm, FilterManagerScreen).
    property var editAction: null
    property var filtersAction: null

    readonly property string pairingId: pairing.id
    // Null once the pairing is gone (`stored` turns false first).
    readonly property PairingObject stored: Pairings.of(pairingId)
    readonly property bool exists: stored !== null && stored.stored
    readonly property pairing record: exists ? stored.record : pairing
    // Idle with no report, never set: what a pairing gone from the list
    // shows.
    property pairingStatus noStatus
    // No next run: what a pairing without a schedule (or gone) shows.
    property scheduleRuntime noSchedule
    readonly property AccountRecordObject accountObject: Accounts.of(record.accountId)
    readonly property int enabledRules: stored ? stored.enabledRuleCount : 0
    readonly property int runsLastThreeDays: stored
        ? (stored.runs.count, stored.runs.countSince(App.now() - 72 * 3600 * 1000)) : 0
    readonly property ConflictResolutionController resolution: DetailResolution.create(
        pairingId, pairing.localPath || "", screen)
    readonly property alias view: view

    objectName: "pairingDetailScreen"

    function pop() {
        // Qt 6.4's QML has no function-typed properties, so the action is a var.
        if (popAction)
            popAction() // qmllint disable type
    }

    function togglePause() {
        if (record.paused)
            Pairings.resume(pairingId)
        else
            Pairings.pause(pairingId)
    }

    function chooseConcurrency() {
        const id = pairingId
        Sheets.open(concurrencySheet, { current: record.concurrency || 4 },
                    { scrimHeight: 240, context: screen })
            .then(function (value) {
                if (typeof value === "number")
                    Pairings.setConcurrency(id, value)
            })
    }

    function deleteHere() {
        const id = pairingId
        const gone = function () { return Pairings.of(id) === null }
        const popHere = screen.popAction
        PairingDeletion.run(record, { context: screen }).then(function () {
            if (gone() && popHere)
                popHere()
        })
    }

    function resolveOne(row, resolution) {
        if (!screen.resolution)
            return
        if (resolution !== NameTables.keepTheirs) {
            screen.resolution.resolve(row, resolution)
            return
        }
        const target = screen.resolution
        // The row as it is now: the card's row turns into another conflict
        // (or none) when the list changes while the question is open.
        const asked = row.copy()
        Kit.confirmDelete(L10n.deleteConflictCopyTitle,
                          L10n.deleteConflictCopyBody(asked.conflictRelPath),
                          L10n.deleteConflictCopyAction, { context: screen })
            .then(function (confirmed) {
                if (confirmed)
                    target.resolve(asked, NameTables.keepTheirs)
            })
    }

    Connections {
        target: screen.resolution
        function onSnackRequested(text) { Messenger.show(text) }
    }

    Component {
        id: concurrencySheet
        ConcurrencySheet {}
    }

    PairingDetailView {
        id: view
        anchors.fill: parent
        pairing: screen.record
        exists: screen.exists
        localRoot: screen.pairing.localPath || ""
        status: screen.stored ? screen.stored.status : screen.noStatus
        progress: screen.stored ? screen.stored.progress : -1
        conflicts: screen.stored ? screen.stored.conflicts : []
        runs: screen.stored ? screen.stored.runs : null
        account: screen.accountObject ? screen.accountObject.value : undefined
        deviceName: Settings.value.deviceName
        // The home screen's schedule cell text.
        scheduleText: (L10n.revision, DetailTexts.scheduleText(
            screen.record, screen.stored ? screen.stored.schedule : screen.noSchedule, App.now()))
        enabledRules: screen.enabledRules
        runsLastThreeDays: screen.runsLastThreeDays
        resolution: screen.resolution

        backAction: function () { screen.pop() }
        togglePauseAction: function () { screen.togglePause() }
        syncNowAction: function () { HomeActions.sync(screen, screen.pairingId) }
        previewAction: function () { HomeActions.preview(screen, screen.pairingId) }
        editAction: function () { if (screen.editAction) screen.editAction(screen.record) }
        deleteAction: function () { screen.deleteHere() }
        filtersAction: function () { if (screen.filtersAction) screen.filtersAction(screen.pairingId) }
        concurrencyAction: function () { screen.chooseConcurrency() }
        resolveAction: function (row, resolution) { screen.resolveOne(row, resolution) }
    }
}
