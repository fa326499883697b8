pragma ComponentBehavior: Bound
import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.Screens
import Wendlemark.State

// The accounts section on the desktop: the header, and the accounts as a table.
Item {
    id: page

    required property AccountsView view

    // The list's foot note, built from its file (a component of this file
    // could not be built as a list's footer in Qt 6.4); its colours follow
    // the view's.
    readonly property Component footNote: Qt.createComponent(Qt.resolvedUrl("AccountsFootNote.qml"))
    Binding {
        target: desktopList.footerItem
        when: desktopList.footerItem !== null
        property: "colors"
        value: page.view.colors
    }
    TableLayout {
        id: table
        columns: page.view.columns
        width: Math.max(0, page.view.width - 60)
    }
    DesktopHeader {
        id: header
        width: parent.width
        colors: page.view.colors
        title: L10n.accountsTitle
        subtitle: page.view.model.summaryText
        actions: [
            HeaderAction {
                controlKey: "accounts-add"
                colors: page.view.colors
                iconName: "add"
                label: L10n.addAccountAction
                tapAction: function () { page.view.addAccount() }
            }
        ]
    }
    Loader {
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        active: page.view.model.count === 0
        Component.onCompleted: setSource(Qt.resolvedUrl("AccountsEmptyState.qml"), {
            colors: Qt.binding(function () { return page.view.colors })
        })
    }
    TableHeader {
        id: tableHeader
        anchors.top: header.bottom
        visible: page.view.model.count > 0
        colors: page.view.colors
        layout: table
        height: 30
    }
    ListView {
        id: desktopList
        objectName: "accounts-list"
        anchors.top: tableHeader.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        visible: page.view.model.count > 0
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: page.view.model
        footer: page.view.model.count > 0 ? page.footNote : null
        delegate: TableLine {
            id: line
            required property string accountId
            required property string kind
            required property string label
            required property string summary
            required property string usedBy
            required property var account
            required property string credentialsNote
            objectName: "account-row-" + accountId
            width: ListView.view.width
            colors: page.view.colors
            layout: table
            minHeight: 56
            cells: [
                EyebrowText {
                    colors: page.view.colors
                    size: 10
                    text: line.kind
                    elide: Text.ElideRight
                    maximumLineCount: 1
                },
                Text {
                    text: line.label
                    color: page.view.colors.ink
                    font.family: Theme.bodyFont
                    font.pointSize: KitLayout.points(15)
                    font.weight: Font.DemiBold
                    font.letterSpacing: -0.15
                    elide: Text.ElideRight
                    Fit.elides: Fit.Name
                    maximumLineCount: 1
                    // Whole where the other columns have room to spare,
                    // up to a usual label's length.
                    readonly property real tableNeed: Math.min(implicitWidth, 140)
                },
                // Its height is known when the line places it (a
                // Column's would come a frame later).
                Item {
                    height: summaryText.implicitHeight
                            + (credentialsText.visible ? 3 + credentialsText.implicitHeight : 0)
                    // The summary is cut by design; the missing
                    // credentials show whole, on two lines where the
                    // column is narrow.
                    readonly property real tableNeed: credentialsText.visible
                        ? KitLayout.widthForLines(credentialsText.text, credentialsText.font,
                                                  credentialsText.maximumLineCount)
                        : 0
                    MonoText {
                        id: summaryText
                        width: parent.width
                        colors: page.view.colors
                        size: 11.5
                        text: line.summary
                        wrapMode: Text.NoWrap
                        elide: Text.ElideRight
                        Fit.elides: Fit.Path
                    }
                    // An account without its credentials on this
                    // device (one that came with an imported setup).
                    Text {
                        id: credentialsText
                        objectName: "account-credentials-" + line.accountId
                        y: summaryText.implicitHeight + 3
                        width: parent.width
                        visible: line.credentialsNote !== ""
                        text: line.credentialsNote
                        color: page.view.colors.danger
                        font.family: Theme.bodyFont
                        font.pointSize: KitLayout.points(12)
                        font.weight: Font.DemiBold
                        wrapMode: Text.WordWrap
                        elide: Text.ElideRight
                        maximumLineCount: 2
                    }
                },
                Text {
                    text: line.usedBy
                    color: page.view.colors.inkSecondary
                    font.family: Theme.bodyFont
                    font.pointSize: KitLayout.points(12.5)
                    elide: Text.ElideRight
                    maximumLineCount: 1
                },
                RowMenu {
                    objectName: "account-menu-" + line.accountId
                    colors: page.view.colors
                    height: 44
                    editAction: function () { page.view.editAccount(line.account) }
                    deleteAction: function () { page.view.deleteAccount(line.account) }
                }
            ]
        }
    }
}
