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

    // The pairing list (the runs' names); the records come straight from
    // the Activity singleton.
    property var pairings: Pairings.list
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

    Binding {
        target: root.scrollController
        when: root.scrollController !== null
        property: "list"
        value: root.compact && layoutLoader.item ? layoutLoader.item.list : null
    }

    readonly property ActivityViewModel model: ActivityViewModel {
        feed: Activity
        pairings: root.pairings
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

    Loader {
        id: layoutLoader
        anchors.fill: parent
        sourceComponent: root.compact ? compactLayout : desktopLayout
    }

    Component {
        id: emptyState
        EmptyState {
            objectName: "activity-empty"
            colors: root.colors
            icon: "schedule"
            title: L10n.nothingRunTitle
            body: L10n.nothingRunBody
        }
    }

    Component {
        id: desktopLayout
        Item {
            TableLayout {
                id: table
                columns: root.columns
                width: Math.max(0, root.width - 60)
            }
            DesktopHeader {
                id: header
                width: parent.width
                colors: root.colors
                title: L10n.activityTitle
                subtitle: root.empty ? L10n.noSyncsRecorded : root.model.runsSummary
            }
            Loader {
                anchors.top: header.bottom
                anchors.bottom: parent.bottom
                width: parent.width
                active: root.empty
                sourceComponent: emptyState
            }
            TableHeader {
                id: tableHeader
                anchors.top: header.bottom
                visible: !root.empty
                colors: root.colors
                layout: table
                height: 30
            }
            ListView {
                objectName: "activity-list"
                anchors.top: tableHeader.bottom
                anchors.bottom: parent.bottom
                width: parent.width
                visible: !root.empty
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                interactive: true
                model: root.model
                delegate: DelegateChooser {
                    role: "band"
                    DelegateChoice {
                        roleValue: true
                        DayBand {
                            required property string heading
                            width: ListView.view.width
                            colors: root.colors
                            label: heading
                        }
                    }
                    DelegateChoice {
                        roleValue: false
                        ActivityTableLine {
                            width: ListView.view.width
                            colors: root.colors
                            layout: table
                        }
                    }
                }
            }
        }
    }

    Component {
        id: compactLayout
        Item {
            readonly property alias list: compactList
            Column {
                id: head
                width: parent.width
                Item {
                    width: 1
                    height: root.compactTopInset
                }
                ScreenHeader {
                    width: parent.width
                    colors: root.colors
                    title: L10n.activityTitle
                    titleSize: 32
                    subtitle: root.empty ? L10n.noSyncsRecorded : L10n.mostRecentFirst
                }
                Item {
                    width: 1
                    height: 22
                }
            }
            Loader {
                anchors.top: head.bottom
                anchors.bottom: parent.bottom
                width: parent.width
                active: root.empty
                sourceComponent: emptyState
            }
            ListView {
                id: compactList
                objectName: "activity-list"
                anchors.top: head.bottom
                anchors.bottom: parent.bottom
                width: parent.width
                visible: !root.empty
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: root.model
                delegate: DelegateChooser {
                    role: "band"
                    DelegateChoice {
                        roleValue: true
                        ActivityCompactBand {
                            required property string heading
                            required property int index
                            width: ListView.view.width
                            colors: root.colors
                            topLine: index === 0
                            label: heading
                        }
                    }
                    DelegateChoice {
                        roleValue: false
                        CompactActivityRow {
                            required property string name
                            required property string statusLabel
                            required property string statusRole
                            required property bool ok
                            required property string detail
                            required property string time
                            width: ListView.view.width
                            colors: root.colors
                            nameText: name
                            statusText: ok ? "" : statusLabel
                            statusColor: root.colors[statusRole]
                            detailText: detail
                            timeText: time
                        }
                    }
                }
            }
        }
    }
}
