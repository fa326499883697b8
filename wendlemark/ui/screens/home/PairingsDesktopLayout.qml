pragma ComponentBehavior: Bound
import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.Screens

// The pairings section on the desktop: the header with sync all, and the
// pairings as a table ending with the next run.
Item {
    id: page

    required property PairingsView view

    // The list's foot line, built from its file (a component of this file
    // could not be built as a list's footer in Qt 6.4); its colours and text
    // follow the view's.
    readonly property Component nextRun: Qt.createComponent(Qt.resolvedUrl("PairingsNextRun.qml"))
    Binding {
        target: list.footerItem
        when: list.footerItem !== null
        property: "colors"
        value: page.view.colors
    }
    Binding {
        target: list.footerItem
        when: list.footerItem !== null
        property: "text"
        value: page.view.model.nextRunLine
    }

    DesktopHeader {
        id: header
        colors: page.view.colors
        title: L10n.pairingsTitle
        subtitle: page.view.model.subtitle
        warningText: page.view.model.warning
        actions: page.view.empty ? [] : [syncAllAction]
    }
    HeaderAction {
        id: syncAllAction
        visible: !page.view.empty
        controlKey: "pairings-sync-all"
        colors: page.view.colors
        iconName: "sync"
        label: L10n.syncAllAction
        tapAction: function () { page.view.syncAll() }
    }
    // Made only while there is no pairing.
    Loader {
        active: page.view.empty
        y: header.height
        width: parent.width
        height: parent.height - header.height
        Component.onCompleted: setSource(Qt.resolvedUrl("PairingsEmptyState.qml"), {
            colors: Qt.binding(function () { return page.view.colors })
        })
    }
    TableHeader {
        id: tableHeader
        objectName: "pairings-table-header"
        visible: !page.view.empty
        y: header.height
        height: 30
        colors: page.view.colors
        layout: tableLayout
    }
    TableLayout {
        id: tableLayout
        readonly property bool stacked: width < page.view.wideTableWidth
        columns: stacked ? page.view.stackedColumns : page.view.columns
        width: Math.max(0, list.width - 60)
    }
    ListView {
        id: list
        objectName: "pairings-list"
        visible: !page.view.empty
        y: tableHeader.y + tableHeader.height
        width: parent.width
        height: parent.height - y
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // Lines scrolled out are refilled rather than made anew.
        reuseItems: true
        model: page.view.model
        delegate: PairingLine {
            width: ListView.view.width
            colors: page.view.colors
            layout: tableLayout
            stacked: tableLayout.stacked
            openAction: function (id) { page.view.open(id) }
            syncAction: function (id) { page.view.sync(id) }
            togglePauseAction: function (id) { page.view.togglePause(id) }
            previewAction: function (id) { page.view.preview(id) }
        }
        footer: page.nextRun
    }
}
