pragma ComponentBehavior: Bound
import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n

// The desktop home's sidebar: the brand, the four sections (the pairings
// with their number, none at 0) and the new-pairing entry at the foot.
Rectangle {
    id: sidebar

    property Palette colors: NativeColors.current
    property string section
    property int pairingCount: 0
    // Called with the chosen section's name.
    property var selectAction: null
    property var newPairingAction: null
    // [{section, icon, label}] in the sections' order.
    property var items: []

    width: 212
    color: colors.canvasAlt

    Column {
        width: parent.width
        Item {
            width: 1
            height: 42
        }
        Row {
            x: 16
            width: parent.width - 32
            height: 20
            spacing: 10
            // The logo's two rounded squares, drawn rather than an image:
            // the software renderer leaks an image's texture when its screen
            // goes while no frame follows.
            Rectangle {
                objectName: "home-logo"
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                radius: 4
                color: "transparent"
                border.width: 2
                border.color: sidebar.colors.accent
                Rectangle {
                    anchors.centerIn: parent
                    width: 7
                    height: 7
                    radius: 1.5
                    color: sidebar.colors.accent
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Wendlemark"
                font.family: Theme.headingFont
                font.pointSize: KitLayout.points(13.5)
                font.weight: Font.DemiBold
                font.letterSpacing: -0.135
                color: sidebar.colors.ink
            }
        }
        Item {
            width: 1
            height: 20
        }
        Repeater {
            model: sidebar.items
            SidebarItem {
                required property var modelData
                objectName: "home-tab-" + modelData.section
                colors: sidebar.colors
                iconName: modelData.icon
                label: modelData.label
                count: modelData.section === "pairings" && sidebar.pairingCount > 0
                       ? String(sidebar.pairingCount) : ""
                selected: sidebar.section === modelData.section
                tapAction: function () {
                    if (sidebar.selectAction)
                        sidebar.selectAction(modelData.section)
                }
            }
        }
    }

    KitButton {
        id: newPairing
        objectName: "home-new-pairing"
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1 + 52
        padding: 0
        text: L10n.newPairingTitle
        colors: sidebar.colors
        // Qt 6.4's QML has no function-typed properties, so the action is a var.
        onClicked: if (sidebar.newPairingAction) sidebar.newPairingAction() // qmllint disable type

        background: Rectangle {
            color: newPairing.visualFocus ? Kit.alpha(sidebar.colors.accent, Kit.focusOpacity)
                 : newPairing.down ? Kit.alpha(sidebar.colors.ink, Kit.pressOpacity)
                 : newPairing.hovered ? Kit.alpha(sidebar.colors.ink, Kit.hoverOpacity)
                 : "transparent"
            Hairline {
                colors: sidebar.colors
                width: parent.width
            }
        }
        // Its parts measure each other by id, so it is built at once, not deferred.
        contentItem: Item { // qmllint disable deferred-property-id
            Icon {
                id: plus
                x: 16
                y: 1 + (52 - height) / 2
                name: "add"
                size: 15
                color: sidebar.colors.accent
            }
            Text {
                x: plus.x + plus.width + 9
                width: parent.width - x - 16
                y: 1 + (52 - height) / 2
                text: L10n.newPairingTitle
                font.pointSize: KitLayout.points(13)
                font.weight: Font.DemiBold
                color: sidebar.colors.ink
                elide: Text.ElideRight
                maximumLineCount: 1
                Accessible.ignored: true
            }
        }
    }
}
