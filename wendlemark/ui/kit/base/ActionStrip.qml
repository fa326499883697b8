pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates
import Wendlemark.Kit

// The compact page's row of actions: equal widths, hairline dividers, a
// hairline above and below. Each action is a plain object {icon, label,
// tapAction, secondary, controlKey}.
Item {
    id: root

    property Palette colors: NativeColors.current
    property var actions: []

    width: parent ? parent.width : 0
    implicitHeight: 52 + 2

    Hairline {
        colors: root.colors
        width: root.width
    }
    Row {
        y: 1
        Repeater {
            model: root.actions
            Row {
                id: slot
                required property var modelData
                required property int index
                readonly property real slotWidth: (root.width - (root.actions.length - 1))
                                                  / Math.max(1, root.actions.length)
                Rectangle {
                    visible: slot.index > 0
                    width: 1
                    height: 52
                    color: root.colors.hairline
                }
                KitButton {
                    id: action
                    objectName: slot.modelData.controlKey || ""
                    width: slot.slotWidth
                    height: 52
                    text: slot.modelData.label
                    colors: root.colors
                    onClicked: if (slot.modelData.tapAction) slot.modelData.tapAction()
                    // Its parts measure each other by id, so it is built at once, not deferred.
                    contentItem: Item { // qmllint disable deferred-property-id
                        Row {
                            anchors.centerIn: parent
                            width: Math.min(implicitWidth, parent.width)
                            spacing: 9
                            Icon {
                                id: stripIcon
                                visible: (slot.modelData.icon || "") !== ""
                                anchors.verticalCenter: parent.verticalCenter
                                name: slot.modelData.icon || ""
                                size: 16
                                color: root.colors.accent
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                width: Math.min(implicitWidth, action.width - 16
                                                - (stripIcon.visible ? stripIcon.implicitWidth + 9 : 0))
                                text: slot.modelData.label
                                font.pointSize: KitLayout.points(13)
                                font.weight: Font.DemiBold
                                color: slot.modelData.secondary ? root.colors.inkSecondary
                                                                : root.colors.ink
                                // A translation longer than its share of the
                                // strip takes a second line, which the 52
                                // hold, rather than losing its end.
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.WordWrap
                                elide: Text.ElideRight
                                maximumLineCount: 2
                                Accessible.ignored: true
                            }
                        }
                    }
                    background: Rectangle {
                        color: action.visualFocus ? Kit.alpha(root.colors.accent, Kit.focusOpacity)
                             : action.down ? Kit.alpha(root.colors.ink, Kit.pressOpacity)
                             : action.hovered ? Kit.alpha(root.colors.ink, Kit.hoverOpacity)
                             : "transparent"
                    }
                }
            }
        }
    }
    Hairline {
        colors: root.colors
        y: 53
        width: root.width
    }
}
