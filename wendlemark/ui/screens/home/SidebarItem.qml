import QtQuick
import Wendlemark.Kit

// One section of the desktop sidebar: a 2-wide accent bar when selected,
// the icon, the label and an optional count.
KitButton {
    id: item

    property string iconName
    property string label
    property string count
    property bool selected: false
    property var tapAction: null

    width: parent ? parent.width : 0
    height: 44
    padding: 0
    text: label
    Accessible.checkable: true
    Accessible.checked: selected
    // Qt 6.4's QML has no function-typed properties, so the action is a var.
    onClicked: if (tapAction) tapAction() // qmllint disable type

    background: Rectangle {
        color: item.visualFocus ? Kit.alpha(item.colors.accent, Kit.focusOpacity)
             : item.down ? Kit.alpha(item.colors.ink, Kit.pressOpacity)
             : item.hovered ? Kit.alpha(item.colors.ink, Kit.hoverOpacity)
             : "transparent"
        Rectangle {
            objectName: "sidebar-item-bar"
            width: 2
            height: parent.height
            color: item.selected ? item.colors.accent : "transparent"
        }
    }
    // Its parts measure each other by id, so it is built at once, not deferred.
    contentItem: Item { // qmllint disable deferred-property-id
        Icon {
            id: glyph
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            name: item.iconName
            size: 15
            color: item.selected ? item.colors.accent : item.colors.inkMuted
        }
        Text {
            objectName: "sidebar-item-label"
            x: glyph.x + glyph.width + 10
            width: (countText.visible ? countText.x - 8 : parent.width - 14) - x
            anchors.verticalCenter: parent.verticalCenter
            text: item.label
            font.pointSize: KitLayout.points(13)
            font.weight: item.selected ? Font.DemiBold : Font.Normal
            color: item.selected ? item.colors.ink : item.colors.inkSecondary
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.ignored: true
        }
        MonoText {
            id: countText
            objectName: "sidebar-item-count"
            visible: item.count !== ""
            x: parent.width - 14 - width
            anchors.verticalCenter: parent.verticalCenter
            colors: item.colors
            size: 11
            text: item.count
            Accessible.ignored: true
        }
    }
}
