import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n

// The chosen local folder and the link that asks for another.
Rectangle {
    id: picker

    property Palette colors: NativeColors.current
    // The chosen folder's path, "" while none is.
    property string path
    property var pickAction: null

    width: parent ? parent.width : 0
    implicitHeight: 44
    height: 44
    color: colors.fieldFill
    border.width: 1
    border.color: colors.inkFaint

    Row {
        x: 12
        width: parent.width - 24
        height: parent.height
        spacing: 10
        Icon {
            id: icon
            anchors.verticalCenter: parent.verticalCenter
            name: "folder"
            size: 15
            color: picker.colors.inkMuted
        }
        MonoText {
            objectName: "pairing-folder"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - icon.width - link.width - 2 * parent.spacing
            size: 12.5
            text: picker.path !== "" ? picker.path : L10n.noFolderSelected
            color: picker.path !== "" ? picker.colors.ink : picker.colors.inkMuted
            elide: Text.ElideRight
            Fit.elides: picker.path !== "" ? Fit.Path : Fit.Never
            maximumLineCount: 1
        }
        TextAction {
            id: link
            objectName: "pairing-choose-folder"
            anchors.verticalCenter: parent.verticalCenter
            colors: picker.colors
            height: 13 * 1.3 + 20
            leftPadding: 4
            rightPadding: 4
            label: L10n.chooseAction
            tapAction: picker.pickAction
            Accessible.name: L10n.chooseFolderAction
        }
    }
}
