import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n

// The accounts section before any account is connected.
EmptyState {
    objectName: "accounts-empty"
    icon: "cloud"
    title: L10n.noAccountsTitle
    body: L10n.noAccountsBody
}
