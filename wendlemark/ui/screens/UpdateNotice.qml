import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.State

// Shows its content unchanged and, once after its first frame, runs the
// automatic update check; a newer release is offered in a dialog, made (and
// its file loaded) only then. Every failure leaves the screen as it was.
Item {
    id: notice

    required property RootModel model
    default property alias content: holder.data

    property bool checked: false
    // The dialog (UpdateDialog), once a release was offered.
    property QtObject dialog: null

    Item {
        id: holder
        anchors.fill: parent
    }

    function makeDialog() {
        const component = Qt.createComponent(Qt.resolvedUrl("UpdateDialog.qml"))
        const made = component.status === Component.Ready
                   ? component.createObject(notice, { model: notice.model, parent: notice }) : null
        if (made === null)
            console.error("The update dialog could not be made:", component.errorString())
        return made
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
                    notice.dialog = notice.makeDialog()
                if (notice.dialog === null)
                    return
                notice.dialog.release = result.value
                notice.dialog.open()
            })
        }
    }
}
