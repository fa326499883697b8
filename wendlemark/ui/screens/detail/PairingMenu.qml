import QtQuick
import QtQuick.Controls
import Wendlemark.Kit
import Wendlemark.L10n

// The page's menu: an ellipsis opening Preview, Edit and Delete (danger).
KitButton {
    id: control

    property var previewAction: null
    property var editAction: null
    property var deleteAction: null
    readonly property alias menu: menu

    objectName: "detail-menu"
    padding: 0
    text: L10n.moreAction
    Accessible.role: Accessible.ButtonMenu
    onClicked: menu.opened ? menu.close() : menu.open()
    menuAction: function () { if (!menu.opened) menu.open() }
    ToolTip.visible: hovered && !menu.visible
    ToolTip.text: text
    ToolTip.delay: 600

    // "preview" and "edit" run their actions, any other value deletes.
    function choose(value) {
        const action = value === "preview" ? previewAction
                     : value === "edit" ? editAction : deleteAction
        if (action)
            action()
    }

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

    Menu {
        id: menu
        objectName: "detail-menu-popup"
        y: control.height
        x: control.width - width
        padding: 1
        implicitWidth: 180
        background: Rectangle {
            color: control.colors.sheetSurface
            border.width: 1
            border.color: control.colors.hairline
        }
        PairingMenuEntry {
            objectName: "preview"
            colors: control.colors
            text: L10n.previewTitle
            onTriggered: control.choose("preview")
        }
        PairingMenuEntry {
            objectName: "edit"
            colors: control.colors
            text: L10n.editAction
            onTriggered: control.choose("edit")
        }
        PairingMenuEntry {
            objectName: "delete"
            colors: control.colors
            text: L10n.pairingDeleteAction
            textColor: control.colors.danger
            onTriggered: control.choose("delete")
        }
    }
}
