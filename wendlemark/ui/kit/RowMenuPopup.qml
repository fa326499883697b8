pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Wendlemark.Kit
import Wendlemark.L10n

// The entries of a list row's menu, Edit and Delete (in danger): the
// pop-up of RowMenu, and the context menu of a row (popup() at the
// pointer). The chosen entry's action runs once the menu has closed, so
// that a sheet it opens takes the focus from the row, not from the menu;
// closing it without a choice calls nothing.
Menu {
    id: menu

    property Palette colors: NativeColors.current
    property var editAction: null
    property var deleteAction: null
    // Called first when the menu closes, chosen or not: gives the focus
    // back to what the menu was opened for.
    property var restoreFocus: null

    property var _chosen: null

    objectName: "row-menu-popup"
    padding: 1
    implicitWidth: 180

    onAboutToShow: _chosen = null
    onClosed: {
        const action = _chosen
        _chosen = null
        if (restoreFocus)
            restoreFocus()
        if (action)
            action()
    }

    background: Rectangle {
        color: menu.colors.sheetSurface
        border.width: 1
        border.color: menu.colors.hairline
    }

    Entry {
        objectName: "edit"
        text: L10n.editAction
        onTriggered: menu._chosen = menu.editAction
    }
    Entry {
        objectName: "delete"
        text: L10n.pairingDeleteAction
        textColor: menu.colors.danger
        onTriggered: menu._chosen = menu.deleteAction
    }

    component Entry: MenuItem {
        id: entry
        property color textColor: menu.colors.ink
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
            color: entry.highlighted ? Kit.alpha(menu.colors.ink, Kit.hoverOpacity) : "transparent"
        }
    }
}
