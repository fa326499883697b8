import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.Screens
import Wendlemark.State

// The accounts section of the home screen: every connected account with its
// kind, label, summary and use count; adding, editing and (guarded)
// deleting. The view keeps no data: the lists come from the state, and a
// successful removal shows through the account list.
Item {
    id: root
    objectName: "accountsView"

    property Palette colors: NativeColors.current
    readonly property bool compact: Metrics.compact

    // The account list ({id, label, kind, settings}) and the pairing list
    // ({id, accountId, ...}).
    property var accounts: Accounts.list
    property var pairings: Pairings.list
    // The account form: forms.showAccountForm(context, account or undefined).
    property var forms: null
    // confirm(title, body, confirmLabel) → Promise of a flag, on this
    // view's window.
    property var confirm: function (title, body, confirmLabel) {
        return Kit.confirmDelete(title, body, confirmLabel, { context: root })
    }
    // remove(id, callback): the removal, calling back once with {ok, error,
    // inUse}.
    property var remove: function (id, callback) {
        Accounts.remove(id, callback)
    }
    // The snack bars (taken before the confirmation: they outlive the view).
    property var messenger: Messenger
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

    readonly property AccountsViewModel model: AccountsViewModel {
        accounts: root.accounts
        pairings: root.pairings
        catalogue: L10n
    }

    function addAccount() {
        if (forms)
            forms.showAccountForm(root, undefined)
    }

    function editAccount(account) {
        if (forms)
            forms.showAccountForm(root, account)
    }

    // Asks first; a refusal for pairings that still use the account and any
    // other failure end as a snack bar, the row staying where it is.
    // Resolves true once the account is removed.
    function deleteAccount(account) {
        const messenger = root.messenger
        const remove = root.remove
        const model = root.model
        const confirmed = root.confirm(L10n.deleteAccountTitle(account.label), L10n.deleteAccountBody,
                                       L10n.deleteAccountAction)
        return Promise.resolve(confirmed).then(function (yes) {
            if (!yes)
                return false
            return Kit.promised(remove, account.id).then(function () {
                return true
            }, function (result) {
                const inUse = result.inUse || 0
                messenger.show(inUse > 0 ? L10n.accountInUseError(inUse)
                                         : model.failureText(String(result.error || "")))
                return false
            })
        })
    }

    readonly property var columns: [
        { label: L10n.protocolColumn, width: 120 },
        { label: L10n.accountLabelColumn, flex: 0.9 },
        { label: L10n.endpointColumn, flex: 1.8 },
        { label: L10n.usedByColumn, width: 110 },
        { label: "", width: 44, fixed: true },
    ]

    Loader {
        id: layoutLoader
        anchors.fill: parent
        sourceComponent: root.compact ? compactLayout : desktopLayout
    }

    Component {
        id: emptyState
        EmptyState {
            objectName: "accounts-empty"
            colors: root.colors
            icon: "cloud"
            title: L10n.noAccountsTitle
            body: L10n.noAccountsBody
        }
    }

    Component {
        id: footNote
        Item {
            objectName: "accounts-footnote"
            width: parent ? parent.width : 0
            implicitHeight: note.implicitHeight + 40
            FootNote {
                id: note
                x: 30
                y: 20
                width: parent.width - 60
                colors: root.colors
                size: 12.5
                text: L10n.credentialsKeychainNote
            }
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
                title: L10n.accountsTitle
                subtitle: root.model.summaryText
                actions: [
                    HeaderAction {
                        controlKey: "accounts-add"
                        colors: root.colors
                        iconName: "add"
                        label: L10n.addAccountAction
                        tapAction: function () { root.addAccount() }
                    }
                ]
            }
            Loader {
                anchors.top: header.bottom
                anchors.bottom: parent.bottom
                width: parent.width
                active: root.model.count === 0
                sourceComponent: emptyState
            }
            TableHeader {
                id: tableHeader
                anchors.top: header.bottom
                visible: root.model.count > 0
                colors: root.colors
                layout: table
                height: 30
            }
            ListView {
                objectName: "accounts-list"
                anchors.top: tableHeader.bottom
                anchors.bottom: parent.bottom
                width: parent.width
                visible: root.model.count > 0
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: root.model
                footer: root.model.count > 0 ? footNote : null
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
                    colors: root.colors
                    layout: table
                    minHeight: 56
                    cells: [
                        EyebrowText {
                            colors: root.colors
                            size: 10
                            text: line.kind
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        },
                        Text {
                            text: line.label
                            color: root.colors.ink
                            font.family: Theme.bodyFont
                            font.pointSize: KitLayout.points(15)
                            font.weight: Font.DemiBold
                            font.letterSpacing: -0.15
                            elide: Text.ElideRight
                            Fit.elides: Fit.Name
                            maximumLineCount: 1
                        },
                        // Its height is known when the line places it (a
                        // Column's would come a frame later).
                        Item {
                            height: summaryText.implicitHeight
                                    + (credentialsText.visible ? 3 + credentialsText.implicitHeight : 0)
                            MonoText {
                                id: summaryText
                                width: parent.width
                                colors: root.colors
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
                                color: root.colors.danger
                                font.family: Theme.bodyFont
                                font.pointSize: KitLayout.points(12)
                                font.weight: Font.DemiBold
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                        },
                        Text {
                            text: line.usedBy
                            color: root.colors.inkSecondary
                            font.family: Theme.bodyFont
                            font.pointSize: KitLayout.points(12.5)
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        },
                        RowMenu {
                            objectName: "account-menu-" + line.accountId
                            colors: root.colors
                            height: 44
                            editAction: function () { root.editAccount(line.account) }
                            deleteAction: function () { root.deleteAccount(line.account) }
                        }
                    ]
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
                    title: L10n.accountsTitle
                    titleSize: 32
                    subtitle: root.model.summaryText
                }
                Item {
                    width: 1
                    height: 24
                }
                ActionStrip {
                    width: parent.width
                    colors: root.colors
                    actions: [{ icon: "add", label: L10n.addAccountAction, controlKey: "accounts-add",
                                tapAction: function () { root.addAccount() } }]
                }
            }
            Loader {
                anchors.top: head.bottom
                anchors.bottom: parent.bottom
                width: parent.width
                active: root.model.count === 0
                sourceComponent: emptyState
            }
            ListView {
                id: compactList
                objectName: "accounts-list"
                anchors.top: head.bottom
                anchors.bottom: parent.bottom
                width: parent.width
                visible: root.model.count > 0
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: root.model
                footer: root.model.count > 0 ? footNote : null
                delegate: CompactAccountRow {
                    required property string accountId
                    required property string kind
                    required property string label
                    required property string summary
                    required property var account
                    required property string credentialsNote
                    objectName: "account-row-" + accountId
                    width: ListView.view.width
                    colors: root.colors
                    menuName: "account-menu-" + accountId
                    kindText: kind
                    labelText: label
                    summaryText: summary
                    noteText: credentialsNote
                    noteName: "account-credentials-" + accountId
                    onEdit: root.editAccount(account)
                    onRemove: root.deleteAccount(account)
                }
            }
        }
    }
}
