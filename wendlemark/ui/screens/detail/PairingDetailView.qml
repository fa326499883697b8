pragma ComponentBehavior: Bound
import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.State

// What the pairing detail page shows, over plain records: the desktop or the
// compact layout, each in normal mode (facts, the single conflict card, the
// run history) or, from two open conflicts on, review mode (a choice per
// conflict). PairingDetailScreen feeds it from the state; the view calls
// back through the actions below and keeps nothing of its own but whether
// review mode shows the run history.
Rectangle {
    id: view

    property Palette colors: NativeColors.current
    // The current record (else the one the page was opened with).
    property var pairing: ({})
    // False once the pairing is gone from the pairing list: nothing acts.
    property bool exists: true
    // The folder whose conflict copies the page describes and resolves.
    property string localRoot
    // The pairing's status.
    property pairingStatus status
    // The bytes done of a run under way, 0 to 1 (-1: none), shown under the
    // status.
    property real progress: -1
    // The open conflicts, oldest first.
    property list<conflictRow> conflicts
    // The run history, a RunHistoryModel.
    property RunHistoryModel runs: null
    property var account: undefined
    property string deviceName
    property string scheduleText
    property int enabledRules: 0
    property int runsLastThreeDays: 0
    // The page's ConflictResolutionController.
    property var resolution: null
    property bool compact: Metrics.compact

    property var backAction: null
    property var togglePauseAction: null
    property var syncNowAction: null
    property var previewAction: null
    property var editAction: null
    property var deleteAction: null
    property var filtersAction: null
    property var concurrencyAction: null
    // resolveAction(row, resolution name): the single card's buttons.
    property var resolveAction: null

    property bool runsExpanded: false
    // The collapsed runs at the end of review mode's desktop list, built from
    // their file (a component of this file could not be built as a list's
    // footer in Qt 6.4); they learn this page once built.
    readonly property Component runsFooter: Qt.createComponent(Qt.resolvedUrl("ReviewRunsFooter.qml"))
    // What the single card shows while there is no one conflict: none.
    property conflictRow noConflict

    readonly property int openCount: conflicts.length
    readonly property conflictRow singleConflict: openCount === 1 ? conflicts[0] : noConflict
    readonly property bool paused: pairing.paused === true
    readonly property bool syncing: status.kind === "syncing"
    readonly property detailControls controls: DetailTexts.controls(paused, status, openCount,
                                                                    compact, exists)
    readonly property bool reviewMode: controls.reviewMode
    readonly property string statusText: (L10n.revision,
                                          DetailTexts.statusText(paused, openCount, status))
    readonly property string remoteText: (L10n.revision,
                                          DetailTexts.remoteText(account, pairing.remotePrefix || ""))
    readonly property string arrow: DetailTexts.directionArrow(pairing.direction || "")
    readonly property string directionText: (L10n.revision,
                                             DetailTexts.directionLabel(pairing.direction || ""))
    readonly property string pathLine: (pairing.localPath || "") + " " + arrow + " " + remoteText
    readonly property bool cardBusy: syncing || (openCount === 1 && resolution !== null
                                     && (resolution.resolvingIds,
                                         resolution.resolving(singleConflict.id)))

    function act(action) {
        return exists && action ? action : null
    }

    objectName: "pairingDetail"
    color: colors.canvasBase

    // --- Desktop ------------------------------------------------------------
    Item {
        id: desktop
        visible: !view.compact
        anchors.fill: parent

        DesktopHeader {
            id: header
            colors: view.colors
            title: view.pairing.name || ""
            pathLine: view.pathLine
            backAction: view.backAction
            actions: [
                HeaderAction {
                    colors: view.colors
                    iconName: view.paused ? "play_arrow" : "pause"
                    label: view.paused ? L10n.resumeSyncingAction : L10n.pauseSyncingAction
                    controlKey: "detail-pause"
                    tapAction: view.controls.pauseEnabled ? view.togglePauseAction : null
                },
                HeaderAction {
                    colors: view.colors
                    iconName: "sync"
                    label: L10n.syncNowAction
                    controlKey: "detail-sync-now"
                    tapAction: view.controls.syncNowEnabled ? view.syncNowAction : null
                },
                PairingMenu {
                    colors: view.colors
                    implicitWidth: 44
                    implicitHeight: 44
                    enabled: view.exists
                    previewAction: view.previewAction
                    editAction: view.editAction
                    deleteAction: view.deleteAction
                }
            ]
        }

        // The fact strip: five cells between hairlines.
        Item {
            id: specRow
            anchors.top: header.bottom
            width: parent.width
            readonly property var cells: (L10n.revision, [
                { label: L10n.statusColumn, value: view.statusText,
                  color: view.openCount > 0 ? view.colors.warning : null,
                  progress: view.progress, key: "detail-status" },
                { label: L10n.directionSection, value: view.directionText },
                // Runs go on in review mode: the schedule stays what it is.
                { label: L10n.scheduleSection, value: view.scheduleText },
                { label: L10n.filtersTitle, value: L10n.activeRules(view.enabledRules),
                  color: view.colors.accent, action: view.act(view.filtersAction),
                  key: "detail-filters" },
                // One conflict as several: the count shows whenever one is open.
                view.openCount > 0
                    ? { label: L10n.conflictsColumn, value: L10n.openConflicts(view.openCount),
                        color: view.colors.warning }
                    : { label: L10n.parallelTransfersLabel,
                        value: String(view.pairing.concurrency || 0), color: view.colors.accent,
                        action: view.act(view.concurrencyAction), key: "detail-concurrency" }
            ])
            readonly property real cellWidth: (width - 4) / 5
            height: cellsRow.height + 2
            Hairline { width: parent.width; colors: view.colors }
            Row {
                id: cellsRow
                y: 1
                Repeater {
                    id: cellsRepeater
                    // By count: the cells' texts change with every status
                    // a run sends, and an array model would build all five
                    // cells again each time.
                    model: 5
                    Row {
                        id: cellSlot
                        required property int index
                        readonly property var modelData: specRow.cells[index]
                        readonly property real cellImplicitHeight: specCell.implicitHeight
                        Rectangle {
                            visible: cellSlot.index > 0
                            width: 1
                            height: cellsRow.maxHeight
                            color: view.colors.hairline
                        }
                        SpecCell {
                            id: specCell
                            colors: view.colors
                            width: specRow.cellWidth
                            height: cellsRow.maxHeight
                            textInset: cellSlot.index === 0 ? 30 : 20
                            label: cellSlot.modelData.label
                            value: cellSlot.modelData.value
                            valueColor: cellSlot.modelData.color !== undefined ? cellSlot.modelData.color : null
                            tapAction: cellSlot.modelData.action !== undefined ? cellSlot.modelData.action : null
                            controlKey: cellSlot.modelData.key !== undefined ? cellSlot.modelData.key : ""
                            progress: cellSlot.modelData.progress !== undefined ? cellSlot.modelData.progress : -1
                        }
                    }
                }
                // 72 high, or as high as the tallest cell when a value
                // takes two lines.
                readonly property real maxHeight: {
                    let tallest = 72
                    for (let i = 0; i < cellsRepeater.count; ++i) {
                        const cell = cellsRepeater.itemAt(i)
                        if (cell !== null)
                            tallest = Math.max(tallest, cell.cellImplicitHeight)
                    }
                    return tallest
                }
            }
            Hairline { anchors.bottom: parent.bottom; width: parent.width; colors: view.colors }
        }

        // Normal mode: the card, then the run history, scrolling.
        Flickable {
            id: normalScroll
            visible: !view.reviewMode
            anchors.top: specRow.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            clip: true
            contentHeight: normalColumn.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: normalColumn
                width: normalScroll.width
                topPadding: 24
                spacing: 24
                Item {
                    visible: view.openCount === 1
                    width: parent.width
                    height: visible ? card.implicitHeight : 0
                    SingleConflict {
                        id: card
                        x: 30
                        width: parent.width - 60
                        colors: view.colors
                        row: view.singleConflict
                        deviceName: view.deviceName
                        localRoot: view.localRoot
                        busy: view.cardBusy || !view.exists
                        resolveAction: view.resolveAction || function () {}
                    }
                }
                RecentRuns {
                    width: parent.width
                    colors: view.colors
                    compact: false
                    runs: view.runs
                }
            }
        }

        // Review mode: the table of choices, ending with the collapsed runs.
        ConflictReview {
            id: desktopReview
            visible: view.reviewMode
            anchors.top: specRow.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            colors: view.colors
            conflicts: view.reviewMode ? view.conflicts : []
            resolution: view.resolution
            deviceName: view.deviceName
            remoteLabel: view.account ? view.account.label : (L10n.revision, L10n.remoteFallback)
            localRoot: view.localRoot
            syncing: view.syncing || !view.exists
            runsFooter: view.runsFooter
        }
        Binding {
            target: desktopReview.listView.footerItem
            when: desktopReview.listView.footerItem !== null
            property: "view"
            value: view
        }
    }

    // --- Compact ------------------------------------------------------------
    Item {
        id: phone
        visible: view.compact
        anchors.fill: parent

        Item {
            id: topInset
            width: parent.width
            height: Metrics.compactTopInset(70)
        }
        ScreenHeader {
            id: phoneHeader
            anchors.top: topInset.bottom
            width: parent.width
            colors: view.colors
            title: view.pairing.name || ""
            titleSize: 30
            pathLine: view.pairing.localPath || ""
            backAction: view.backAction
        }
        Item {
            id: phoneHeaderGap
            anchors.top: phoneHeader.bottom
            width: parent.width
            height: 18
        }

        Flickable {
            id: phoneScroll
            visible: !view.reviewMode
            anchors.top: phoneHeaderGap.bottom
            anchors.bottom: footer.top
            width: parent.width
            clip: true
            contentHeight: phoneColumn.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: phoneColumn
                width: phoneScroll.width
                FactRow {
                    width: parent.width
                    colors: view.colors
                    first: true
                    label: L10n.statusColumn
                    value: view.statusText
                    progress: view.progress
                    controlKey: "detail-status"
                }
                FactRow {
                    width: parent.width
                    colors: view.colors
                    label: L10n.directionSection
                    value: view.arrow + "  " + view.directionText
                }
                FactRow {
                    width: parent.width
                    colors: view.colors
                    label: L10n.scheduleSection
                    value: view.scheduleText
                }
                FactRow {
                    width: parent.width
                    colors: view.colors
                    label: L10n.filtersTitle
                    value: (L10n.revision, L10n.activeRules(view.enabledRules))
                    accent: true
                    controlKey: "detail-filters"
                    tapAction: view.act(view.filtersAction)
                }
                FactRow {
                    width: parent.width
                    colors: view.colors
                    label: L10n.parallelTransfersLabel
                    value: String(view.pairing.concurrency || 0)
                    accent: true
                    controlKey: "detail-concurrency"
                    tapAction: view.act(view.concurrencyAction)
                }
                Item {
                    visible: view.openCount === 1
                    width: parent.width
                    height: visible ? phoneCard.implicitHeight + 40 : 0
                    SingleConflict {
                        id: phoneCard
                        x: 16
                        y: 20
                        width: parent.width - 32
                        colors: view.colors
                        compact: true
                        row: view.singleConflict
                        deviceName: view.deviceName
                        localRoot: view.localRoot
                        busy: view.cardBusy || !view.exists
                        resolveAction: view.resolveAction || function () {}
                    }
                }
                Item { width: 1; height: 20 }
                RecentRuns {
                    width: parent.width
                    colors: view.colors
                    compact: true
                    runs: view.runs
                }
                Item { width: 1; height: 20 }
            }
        }

        Item {
            id: footer
            visible: view.controls.footerShown
            anchors.bottom: parent.bottom
            width: parent.width
            height: visible ? 57 + Metrics.bottomInset : 0
            // Messages stand above the footer's actions.
            Component.onCompleted: Messenger.keepClear(footer)
            Hairline { width: parent.width; colors: view.colors }
            Row {
                y: 1
                width: parent.width
                readonly property real actionWidth: (width - 2 - 56) / 2
                FooterAction {
                    width: parent.actionWidth
                    colors: view.colors
                    iconName: view.paused ? "play_arrow" : "pause"
                    label: view.paused ? L10n.resumeSyncingAction : L10n.pauseSyncingAction
                    controlKey: "detail-pause"
                    tapAction: view.controls.pauseEnabled ? view.togglePauseAction : null
                }
                Rectangle { width: 1; height: 56; color: view.colors.hairline }
                FooterAction {
                    width: parent.actionWidth
                    colors: view.colors
                    iconName: "sync"
                    label: L10n.syncNowAction
                    controlKey: "detail-sync-now"
                    tapAction: view.controls.syncNowEnabled ? view.syncNowAction : null
                }
                Rectangle { width: 1; height: 56; color: view.colors.hairline }
                PairingMenu {
                    width: 56
                    height: 56
                    colors: view.colors
                    enabled: view.exists
                    previewAction: view.previewAction
                    editAction: view.editAction
                    deleteAction: view.deleteAction
                }
            }
        }

        ConflictReview {
            visible: view.reviewMode
            anchors.top: phoneHeaderGap.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            compact: true
            colors: view.colors
            conflicts: view.reviewMode ? view.conflicts : []
            resolution: view.resolution
            deviceName: view.deviceName
            remoteLabel: view.account ? view.account.label : (L10n.revision, L10n.remoteFallback)
            localRoot: view.localRoot
            syncing: view.syncing || !view.exists
        }
    }
}
