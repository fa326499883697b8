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
AbstractButton {
    id: control

    property Palette colors: NativeColors.current
    property var editAction: null
    property var deleteAction: null
    readonly property alias menu: menu

    objectName: "row-menu"
    implicitWidth: 32
    implicitHeight: 32
    padding: 0
    focusPolicy: Qt.StrongFocus
    text: L10n.moreAction
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: text
    onClicked: menu.opened ? menu.close() : menu.open()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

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

    function choose(value) {
        const action = value === "edit" ? editAction : deleteAction
        if (action)
            action()
    }

    Menu {
        id: menu
        objectName: "row-menu-popup"
        // Its right edge under the button's: rows keep the button at their end.
        x: control.width - width
        y: control.height
        padding: 1
        implicitWidth: 180

        background: Rectangle {
            color: control.colors.sheetSurface
            border.width: 1
            border.color: control.colors.hairline
        }

        Entry {
            objectName: "edit"
            text: L10n.editAction
            onTriggered: control.choose("edit")
        }
        Entry {
            objectName: "delete"
            text: L10n.pairingDeleteAction
            textColor: control.colors.danger
            onTriggered: control.choose("delete")
        }
    }

    component Entry: MenuItem {
        id: entry
        property color textColor: control.colors.ink
        implicitHeight: 40
        height: 40
        contentItem: Text {
            leftPadding: 12
            rightPadding: 12
            text: entry.text
            verticalAlignment: Text.AlignVCenter
            font.family: Theme.bodyFont
            font.pointSize: KitLayout.points(13)
            color: entry.textColor
            elide: Text.ElideRight
        }
        background: Rectangle {
            color: entry.highlighted ? Kit.alpha(control.colors.ink, Kit.hoverOpacity) : "transparent"
        }
    }
}
