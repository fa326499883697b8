import QtQuick
import QtQuick.Controls
import Wendlemark.Kit
import Wendlemark.L10n

// The menu of a list row: a horizontal ellipsis that opens Edit and Delete
// (in danger). Choosing one calls its action without waiting for it;
// closing the menu otherwise calls nothing.
//
//     RowMenu { editAction: function () { edit(account) }
//               deleteAction: function () { remove(account) } }
KitButton {
    id: control

    property var editAction: null
    property var deleteAction: null
    readonly property alias menu: menu

    objectName: "row-menu"
    implicitWidth: 32
    implicitHeight: 32
    padding: 0
    text: L10n.moreAction
    Accessible.role: Accessible.ButtonMenu
    onClicked: menu.opened ? menu.close() : menu.open()
    menuAction: function () { if (!menu.opened) menu.open() }

    ToolTip.visible: hovered && !menu.visible
    ToolTip.text: text
    ToolTip.delay: 600

    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            name: "more_horiz"
            size: 18
            color: control.colors.inkSecondary
        }
    }
    background: Rectangle {
        color: control.visualFocus ? Kit.alpha(control.colors.accent, Kit.focusOpacity)
             : control.down ? Kit.alpha(control.colors.ink, Kit.pressOpacity)
             : control.hovered ? Kit.alpha(control.colors.ink, Kit.hoverOpacity)
             : "transparent"
    }

    RowMenuPopup {
        id: menu
        colors: control.colors
        editAction: control.editAction
        deleteAction: control.deleteAction
        // Its right edge under the button's: rows keep the button at their end.
        x: control.width - width
        y: control.height
    }
}
