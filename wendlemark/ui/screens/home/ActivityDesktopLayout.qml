pragma ComponentBehavior: Bound
import QtQuick
import Qt.labs.qmlmodels
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.Screens
import Wendlemark.State

// The activity section on the desktop: the header, and the runs as a table.
Item {
    id: page

    required property ActivityView view

    TableLayout {
        id: table
        columns: page.view.columns
        width: Math.max(0, page.view.width - 60)
    }
    DesktopHeader {
        id: header
        width: parent.width
        colors: page.view.colors
        title: L10n.activityTitle
        subtitle: page.view.empty ? L10n.noSyncsRecorded : page.view.model.runsSummary
    }
    Loader {
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        active: page.view.empty
        Component.onCompleted: setSource(Qt.resolvedUrl("ActivityEmptyState.qml"), {
            colors: Qt.binding(function () { return page.view.colors })
        })
    }
    TableHeader {
        id: tableHeader
        anchors.top: header.bottom
        visible: !page.view.empty
        colors: page.view.colors
        layout: table
        height: 30
    }
    ListView {
        objectName: "activity-list"
        anchors.top: tableHeader.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        visible: !page.view.empty
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        interactive: true
        model: page.view.model
        delegate: DelegateChooser {
            role: "band"
            DelegateChoice {
                roleValue: true
                DayBand {
                    required property string heading
                    width: ListView.view.width
                    colors: page.view.colors
                    label: heading
                }
            }
            DelegateChoice {
                roleValue: false
                ActivityTableLine {
                    width: ListView.view.width
                    colors: page.view.colors
                    layout: table
                }
            }
        }
    }
}
