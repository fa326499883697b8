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

    readonly property AccountsViewModel model: AccountsViewModel {
        accounts: Accounts
        pairings: Pairings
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

    // Each layout is built from its file with this view as its owner, so
    // that what it reads of the view is typed.
    Loader {
        id: layoutLoader
        anchors.fill: parent
        readonly property url layoutFile: Qt.resolvedUrl(root.compact ? "AccountsCompactLayout.qml"
                                                                      : "AccountsDesktopLayout.qml")
        onLayoutFileChanged: setSource(layoutFile, { view: root })
        Component.onCompleted: setSource(layoutFile, { view: root })
    }
}
