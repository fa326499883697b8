pragma ComponentBehavior: Bound
import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.Screens
import Wendlemark.State

// The accounts section on a phone: the header, and the accounts as rows.
Item {
    id: page

    required property AccountsView view

    // The home screen's controller scrolls this list back to its top.
    Binding {
        target: page.view.scrollController
        when: page.view.scrollController !== null
        property: "list"
        value: compactList
    }
    // The list's foot note, built from its file (a component of this file
    // could not be built as a list's footer in Qt 6.4); its colours follow
    // the view's.
    readonly property Component footNote: Qt.createComponent(Qt.resolvedUrl("AccountsFootNote.qml"))
    Binding {
        target: compactList.footerItem
        when: compactList.footerItem !== null
        property: "colors"
        value: page.view.colors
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
            title: L10n.accountsTitle
            titleSize: 32
            subtitle: page.view.model.summaryText
        }
        Item {
            width: 1
            height: 24
        }
        ActionStrip {
            width: parent.width
            colors: page.view.colors
            actions: [{ icon: "add", label: L10n.addAccountAction, controlKey: "accounts-add",
                        tapAction: function () { page.view.addAccount() } }]
        }
    }
    Loader {
        anchors.top: head.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        active: page.view.model.count === 0
        Component.onCompleted: setSource(Qt.resolvedUrl("AccountsEmptyState.qml"), {
            colors: Qt.binding(function () { return page.view.colors })
        })
    }
    ListView {
        id: compactList
        objectName: "accounts-list"
        anchors.top: head.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        visible: page.view.model.count > 0
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: page.view.model
        footer: page.view.model.count > 0 ? page.footNote : null
        delegate: CompactAccountRow {
            required property string accountId
            required property string kind
            required property string label
            required property string summary
            required property var account
            required property string credentialsNote
            objectName: "account-row-" + accountId
            width: ListView.view.width
            colors: page.view.colors
            menuName: "account-menu-" + accountId
            kindText: kind
            labelText: label
            summaryText: summary
            noteText: credentialsNote
            noteName: "account-credentials-" + accountId
            onEdit: page.view.editAccount(account)
            onRemove: page.view.deleteAccount(account)
        }
    }
}
