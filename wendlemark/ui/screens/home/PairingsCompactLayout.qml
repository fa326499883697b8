pragma ComponentBehavior: Bound
import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.Screens

// The pairings section on a phone: the header with sync all and new
// pairing, and the pairings as two-line rows ending with the next run.
Item {
    id: page

    required property PairingsView view

    // The home screen's controller scrolls this list back to its top.
    Binding {
        target: page.view.scrollController
        when: page.view.scrollController !== null
        property: "list"
        value: compactList
    }
    // The list's foot line, built from its file (a component of this file
    // could not be built as a list's footer in Qt 6.4); its colours and text
    // follow the view's.
    readonly property Component nextRun: Qt.createComponent(Qt.resolvedUrl("PairingsNextRun.qml"))
    Binding {
        target: compactList.footerItem
        when: compactList.footerItem !== null
        property: "colors"
        value: page.view.colors
    }
    Binding {
        target: compactList.footerItem
        when: compactList.footerItem !== null
        property: "text"
        value: page.view.model.nextRunLine
    }
    Binding {
        target: compactList.footerItem
        when: compactList.footerItem !== null
        property: "inset"
        value: 20
    }

    Column {
        id: head
        width: parent.width
        Item {
            width: 1
            height: page.view.compactTopInset
        }
        ScreenHeader {
            colors: page.view.colors
            title: L10n.pairingsTitle
            titleSize: 32
            subtitle: page.view.model.subtitle
            warningText: page.view.model.warning
        }
        Item {
            width: 1
            height: 24
        }
        ActionStrip {
            colors: page.view.colors
            actions: (page.view.empty ? [] : [{
                icon: "sync", label: L10n.syncAllAction,
                tapAction: function () { page.view.syncAll() },
                controlKey: "pairings-sync-all"
            }]).concat([{
                icon: "add", label: L10n.newPairingTitle,
                tapAction: function () { page.view.newPairing() },
                controlKey: "pairings-new"
            }])
        }
    }
    Loader {
        active: page.view.empty
        y: head.height
        width: parent.width
        height: parent.height - y
        Component.onCompleted: setSource(Qt.resolvedUrl("PairingsEmptyState.qml"), {
            colors: Qt.binding(function () { return page.view.colors })
        })
    }
    ListView {
        id: compactList
        objectName: "pairings-list"
        visible: !page.view.empty
        y: head.height
        width: parent.width
        height: parent.height - y
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        model: page.view.model
        delegate: CompactPairingRow {
            width: ListView.view.width
            colors: page.view.colors
            openAction: function (id) { page.view.open(id) }
        }
        footer: page.nextRun
    }
}
