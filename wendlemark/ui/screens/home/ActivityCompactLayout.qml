pragma ComponentBehavior: Bound
import QtQuick
import Qt.labs.qmlmodels
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.Screens
import Wendlemark.State

// The activity section on a phone: the header, and the runs as rows.
Item {
    id: page

    required property ActivityView view

    // The home screen's controller scrolls this list back to its top.
    Binding {
        target: page.view.scrollController
        when: page.view.scrollController !== null
        property: "list"
        value: compactList
    }
    Column {
        id: head
        width: parent.width
        Item {
            width: 1
            height: page.view.compactTopInset
        }
        ScreenHeader {
            width: parent.width
            colors: page.view.colors
            title: L10n.activityTitle
            titleSize: 32
            subtitle: page.view.empty ? L10n.noSyncsRecorded : L10n.mostRecentFirst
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
        active: page.view.empty
        Component.onCompleted: setSource(Qt.resolvedUrl("ActivityEmptyState.qml"), {
            colors: Qt.binding(function () { return page.view.colors })
        })
    }
    ListView {
        id: compactList
        objectName: "activity-list"
        anchors.top: head.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        visible: !page.view.empty
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: page.view.model
        delegate: DelegateChooser {
            role: "band"
            DelegateChoice {
                roleValue: true
                ActivityCompactBand {
                    required property string heading
                    required property int index
                    width: ListView.view.width
                    colors: page.view.colors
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
                    colors: page.view.colors
                    nameText: name
                    statusText: ok ? "" : statusLabel
                    statusColor: page.view.colors[statusRole]
                    detailText: detail
                    timeText: time
                }
            }
        }
    }
}
