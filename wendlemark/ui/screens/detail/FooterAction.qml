import QtQuick
import QtQuick.Controls
import Wendlemark.Kit
import Wendlemark.L10n

// An action of the compact footer: icon and label centred in 56; greyed
// without an action. A label too long for its share of the footer takes a
// second line rather than losing the end of what the action does.
KitButton {
    id: footerAction

    property string iconName
    property string label
    property var tapAction: null
    property string controlKey

    objectName: controlKey
    enabled: tapAction !== null
    height: 56
    padding: 0
    text: label
    // Qt 6.4's QML has no function-typed properties, so the action is a var.
    onClicked: if (tapAction) tapAction() // qmllint disable type

    background: Rectangle {
        color: footerAction.down ? Kit.alpha(footerAction.colors.ink, Kit.pressOpacity)
             : "transparent"
    }
    // Its parts measure each other by id, so it is built at once, not deferred.
    contentItem: Item { // qmllint disable deferred-property-id
        Row {
            anchors.centerIn: parent
            width: Math.min(implicitWidth, footerAction.width - 16)
            spacing: 9
            Icon {
                id: glyph
                anchors.verticalCenter: parent.verticalCenter
                name: footerAction.iconName
                size: 15
                color: footerAction.enabled ? footerAction.colors.accent
                                            : footerAction.colors.inkMuted
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, footerAction.width - 16 - glyph.width - 9)
                text: footerAction.label
                font.family: Theme.bodyFont
                font.pointSize: KitLayout.points(13)
                font.weight: Font.DemiBold
                color: footerAction.enabled ? footerAction.colors.ink
                                            : footerAction.colors.inkMuted
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
    }
}
