import QtQuick
import Qt.labs.qmlmodels
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.Screens
import Wendlemark.State

// The activity section of the home screen: the newest runs of all pairings
// under day bands, newest first. Read-only: nothing in it can be clicked.
Item {
    id: root
    objectName: "activityView"

    property Palette colors: NativeColors.current
    readonly property bool compact: Metrics.compact

    // The root's clock (a function giving ms), for the day headings and the
    // three days of the count; the system clock when null.
    property var clock: null
    // The runs started in the last 72 hours (the desktop subtitle's count),
    // counted anew with every change of the records.
    readonly property int runsInThreeDays: model.runsInThreeDays
    // The band above the compact header.
    property real compactTopInset: 17
    // The compact list attaches to it (the home screen's, for a re-tap of
    // the tab).
    property QtObject scrollController: null

    readonly property ActivityViewModel model: ActivityViewModel {
        feed: Activity
        pairings: Pairings
        catalogue: L10n
        clock: root.clock
    }
    readonly property bool empty: model.recordCount === 0

    readonly property var columns: [
        { label: L10n.timeColumn, width: 70 },
        { label: L10n.pairingColumn, flex: 0.9 },
        { label: L10n.resultColumn, width: 140 },
        { label: L10n.detailColumn, flex: 1.4 },
        { label: L10n.tookColumn, width: 70, alignEnd: true },
    ]

    // Each layout is built from its file with this view as its owner, so
    // that what it reads of the view is typed.
    Loader {
        id: layoutLoader
        anchors.fill: parent
        readonly property url layoutFile: Qt.resolvedUrl(root.compact ? "ActivityCompactLayout.qml"
                                                                      : "ActivityDesktopLayout.qml")
        onLayoutFileChanged: setSource(layoutFile, { view: root })
        Component.onCompleted: setSource(layoutFile, { view: root })
    }
}
