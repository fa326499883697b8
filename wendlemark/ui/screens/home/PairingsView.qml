import QtQuick
import QtQuick.Window
import Wendlemark.Kit
import Wendlemark.L10n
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
    readonly property bool empty: view.model.count === 0
    readonly property var columns: [
        { label: L10n.pairingColumn, flex: 1.1 },
        { label: L10n.routeColumn, flex: 1.5 },
        { label: L10n.scheduleSection, width: 170 },
        { label: L10n.statusColumn, width: 110 },
        { label: L10n.lastSyncColumn, width: 80, alignEnd: true },
        { label: "", width: 96, fixed: true },
    ]
    // Narrower than the columns above at their preferred widths with 120
    // for each of the name and the route (at the smallest desktop window
    // the column rule would leave the pair 168 together), the table puts
    // each route under its name: the name, the schedule and the status
    // keep the room to show whole.
    readonly property real wideTableWidth: 170 + 110 + 80 + 96 + 5 * 20 + 2 * 120
    readonly property var stackedColumns: [
        { label: L10n.pairingColumn, flex: 1, least: 84 },
        { label: L10n.scheduleSection, width: 170 },
        { label: L10n.statusColumn, width: 110 },
        { label: L10n.lastSyncColumn, width: 80, alignEnd: true },
        { label: "", width: 96, fixed: true },
    ]

    function syncAll() { view.model.syncAll(view) }
    function open(id) { view.model.open(view, id) }
    function sync(id) { view.model.sync(view, id) }
    function preview(id) { view.model.preview(view, id) }
    function togglePause(id) { view.model.togglePause(id) }
    // Qt 6.4's QML has no function-typed properties, so the action is a var.
    function newPairing() { if (view.newPairingAction) view.newPairingAction() } // qmllint disable type

    // The ages and the next run go stale on an idle window otherwise.
    Binding {
        target: view.model
        property: "active"
        value: view.visible && view.Window.window !== null && view.Window.window.visible
    }

    // Each layout is built from its file with this view as its owner, so
    // that what it reads of the view is typed.
    Loader {
        id: layoutLoader
        anchors.fill: parent
        readonly property url layoutFile: Qt.resolvedUrl(view.compact ? "PairingsCompactLayout.qml"
                                                                      : "PairingsDesktopLayout.qml")
        onLayoutFileChanged: setSource(layoutFile, { view: view })
        Component.onCompleted: setSource(layoutFile, { view: view })
    }
}
