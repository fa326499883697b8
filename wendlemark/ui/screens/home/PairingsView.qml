import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n
import QtQuick.Window
import Wendlemark.State

// The pairings section of the home screen: every pairing with its live
// status, route, schedule and last sync, the summary, the open conflicts and
// the next scheduled run; sync all, and per pairing sync, pause or resume,
// preview and open. A table on the desktop, two-line rows on the compact
// layout. The rows and their texts come finished from the model.
Item {
    id: view
    objectName: "pairingsView"

    property Palette colors: NativeColors.current
    readonly property bool compact: Metrics.compact
    property var model: PairingsModel
    // The compact list attaches to it (the home screen's, for a re-tap of
    // the tab).
    property QtObject scrollController: null
    property var newPairingAction: null
    // The band above the compact header.
    property real compactTopInset: (Metrics.safeTop, Metrics.compactTopInset())
    readonly property bool empty: model.count === 0
    readonly property var columns: [
        { label: L10n.pairingColumn, flex: 1.1 },
        { label: L10n.routeColumn, flex: 1.5 },
        { label: L10n.scheduleSection, width: 170 },
        { label: L10n.statusColumn, width: 110 },
        { label: L10n.lastSyncColumn, width: 80, alignEnd: true },
        { label: "", width: 96, fixed: true },
    ]

    function syncAll() { model.syncAll(view) }
    function open(id) { model.open(view, id) }
    function sync(id) { model.sync(view, id) }
    function preview(id) { model.preview(view, id) }
    function togglePause(id) { model.togglePause(id) }
    function newPairing() { if (newPairingAction) newPairingAction() }

    // The ages and the next run go stale on an idle window otherwise.
    Binding {
        target: view.model
        property: "active"
        value: view.visible && view.Window.window !== null && view.Window.window.visible
    }
    Binding {
        target: view.scrollController
        when: view.scrollController !== null
        property: "list"
        value: view.compact && compactLoader.item ? compactLoader.item.list : null
    }

    Loader {
        id: desktopLoader
        anchors.fill: parent
        active: !view.compact
        sourceComponent: desktop
    }
    Loader {
        id: compactLoader
        anchors.fill: parent
        active: view.compact
        sourceComponent: compactLayout
    }

    Component {
        id: desktop
        Item {
            DesktopHeader {
                id: header
                colors: view.colors
                title: L10n.pairingsTitle
                subtitle: view.model.subtitle
                warningText: view.model.warning
                actions: view.empty ? [] : [syncAllAction]
            }
            HeaderAction {
                id: syncAllAction
                visible: !view.empty
                controlKey: "pairings-sync-all"
                colors: view.colors
                iconName: "sync"
                label: L10n.syncAllAction
                tapAction: view.syncAll
            }
            // Made only while there is no pairing.
            Loader {
                active: view.empty
                y: header.height
                width: parent.width
                height: parent.height - header.height
                sourceComponent: EmptyState {
                    objectName: "pairings-empty"
                    colors: view.colors
                    icon: "swap_horiz"
                    title: L10n.noPairingsTitle
                    body: L10n.noPairingsBody
                }
            }
            TableHeader {
                id: tableHeader
                objectName: "pairings-table-header"
                visible: !view.empty
                y: header.height
                height: 30
                colors: view.colors
                layout: tableLayout
            }
            TableLayout {
                id: tableLayout
                columns: view.columns
                width: Math.max(0, list.width - 60)
            }
            ListView {
                id: list
                objectName: "pairings-list"
                visible: !view.empty
                y: tableHeader.y + tableHeader.height
                width: parent.width
                height: parent.height - y
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                // Lines scrolled out are refilled rather than made anew.
                reuseItems: true
                model: view.model
                delegate: PairingLine {
                    width: ListView.view.width
                    colors: view.colors
                    layout: tableLayout
                    openAction: view.open
                    syncAction: view.sync
                    togglePauseAction: view.togglePause
                    previewAction: view.preview
                }
                footer: NextRunLine {
                    x: 30
                    width: ListView.view.width - 60
                    colors: view.colors
                    size: 11
                    text: view.model.nextRunLine
                }
            }
        }
    }

    Component {
        id: compactLayout
        Item {
            property alias list: compactList
            Column {
                id: head
                width: parent.width
                Item {
                    width: 1
                    height: view.compactTopInset
                }
                ScreenHeader {
                    colors: view.colors
                    title: L10n.pairingsTitle
                    titleSize: 32
                    subtitle: view.model.subtitle
                    warningText: view.model.warning
                }
                Item {
                    width: 1
                    height: 24
                }
                ActionStrip {
                    colors: view.colors
                    actions: (view.empty ? [] : [{
                        icon: "sync", label: L10n.syncAllAction, tapAction: view.syncAll,
                        controlKey: "pairings-sync-all"
                    }]).concat([{
                        icon: "add", label: L10n.newPairingTitle, tapAction: view.newPairing,
                        controlKey: "pairings-new"
                    }])
                }
            }
            Loader {
                active: view.empty
                y: head.height
                width: parent.width
                height: parent.height - y
                sourceComponent: EmptyState {
                    objectName: "pairings-empty"
                    colors: view.colors
                    icon: "swap_horiz"
                    title: L10n.noPairingsTitle
                    body: L10n.noPairingsBody
                }
            }
            ListView {
                id: compactList
                objectName: "pairings-list"
                visible: !view.empty
                y: head.height
                width: parent.width
                height: parent.height - y
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                reuseItems: true
                model: view.model
                delegate: CompactPairingRow {
                    width: ListView.view.width
                    colors: view.colors
                    openAction: view.open
                }
                footer: NextRunLine {
                    x: 20
                    width: ListView.view.width - 40
                    colors: view.colors
                    size: 11
                    text: view.model.nextRunLine
                }
            }
        }
    }
}
