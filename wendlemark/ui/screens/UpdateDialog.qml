import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n

// The update notice's offer of a newer release: later, what's new (the
// release notes in the browser), download (the download page).
NativeDialog {
    id: dialog
    objectName: "updateNotice"

    // The root's model (RootModel), which opens the addresses.
    required property QtObject model
    property var release: ({ version: "", downloadUrl: "", notesUrl: "" })

    title: L10n.updateAvailableTitle
    message: L10n.revision, L10n.updateReady(release.version)

    TextButton {
        objectName: "update-later"
        text: L10n.laterAction
        onClicked: dialog.close()
    }
    TextButton {
        objectName: "update-whats-new"
        text: L10n.whatsNewAction
        onClicked: dialog.model.openUrl(dialog.release.notesUrl)
    }
    TextButton {
        objectName: "update-download"
        text: L10n.downloadAction
        onClicked: {
            dialog.close()
            dialog.model.openUrl(dialog.release.downloadUrl)
        }
    }
}
