import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n

// Shows its content unchanged and, once after its first frame, runs the
// automatic update check; a newer release is offered in a dialog, made only
// then. Every failure leaves the screen as it was.
Item {
    id: notice

    required property QtObject model
    default property alias content: holder.data

    property bool checked: false
    // The dialog, once a release was offered.
    property NativeDialog dialog: null

    Item {
        id: holder
        anchors.fill: parent
    }

    Connections {
        target: notice.Window.window
        enabled: !notice.checked
        function onFrameSwapped() {
            notice.checked = true
            notice.model.checkForUpdate(notice, function (result) {
                if (!result.ok || !result.value)
                    return
                if (notice.dialog === null)
                    notice.dialog = dialogComponent.createObject(notice)
                notice.dialog.release = result.value
                notice.dialog.open()
            })
        }
    }

    Component {
        id: dialogComponent

        NativeDialog {
            id: dialog
            objectName: "updateNotice"

            property var release: ({ version: "", downloadUrl: "", notesUrl: "" })

            parent: notice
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
                onClicked: notice.model.openUrl(dialog.release.notesUrl)
            }
            TextButton {
                objectName: "update-download"
                text: L10n.downloadAction
                onClicked: {
                    dialog.close()
                    notice.model.openUrl(dialog.release.downloadUrl)
                }
            }
        }
    }
}
