import QtQuick
import QtQuick.Controls
import Wendlemark.Kit
import Wendlemark.L10n

// The menu of an account row: a horizontal ellipsis opening "Edit" and
// "Delete" (in danger). It starts what was chosen and does not wait for it;
// closing it without a choice does nothing.
AbstractButton {
    id: control

    property Palette colors: NativeColors.current
    signal edit()
    signal remove()

    implicitWidth: 44
    implicitHeight: 44
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    ToolTip.visible: hovered
    ToolTip.text: L10n.moreAction
    ToolTip.delay: 600
    Accessible.name: L10n.moreAction

    contentItem: Icon {
        name: "more_horiz"
        size: 18
        color: control.colors.inkSecondary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        color: control.visualFocus ? Kit.alpha(control.colors.accent, Kit.focusOpacity)
             : control.down ? Kit.alpha(control.colors.ink, Kit.pressOpacity)
             : control.hovered ? Kit.alpha(control.colors.ink, Kit.hoverOpacity)
             : "transparent"
    }

    onClicked: menu.open()

    Menu {
        id: menu
        objectName: "account-menu-popup"
        y: control.height
        MenuItem {
            objectName: "account-menu-edit"
            height: 40
            text: L10n.editAction
            onTriggered: control.edit()
        }
        MenuItem {
            id: deleteItem
            objectName: "account-menu-delete"
            height: 40
            text: L10n.pairingDeleteAction
            contentItem: Text {
                text: deleteItem.text
                color: control.colors.danger
                font: deleteItem.font
                verticalAlignment: Text.AlignVCenter
            }
            onTriggered: control.remove()
        }
    }
}
