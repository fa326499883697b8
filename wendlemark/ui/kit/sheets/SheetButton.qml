import QtQuick
import QtQuick.Controls
import Wendlemark.Kit

// One SheetAction drawn at the height given: a BlockButton in the outlined,
// filled and danger styles, the label alone in the text style.
Item {
    id: root

    property Palette colors: NativeColors.current
    // { label, onPressed, style, key, flex }
    property var action: ({})
    // The width the label needs (the desktop footer's buttons).
    readonly property real naturalWidth: loader.item ? loader.item.implicitWidth : 0
    readonly property Item button: loader.item

    readonly property var pressed: action.onPressed ? action.onPressed : null
    readonly property int style: action.style === undefined ? SheetActionStyle.outlined : action.style

    height: 44
    implicitHeight: height

    Loader {
        id: loader
        anchors.fill: parent
        sourceComponent: root.style === SheetActionStyle.text ? textStyle : blockStyle
    }

    Component {
        id: blockStyle
        BlockButton {
            colors: root.colors
            label: root.action.label || ""
            tapAction: root.pressed
            controlKey: root.action.key || ""
            height: root.height
            implicitHeight: root.height
            implicitWidth: Math.ceil(contentItem.implicitWidth) + leftPadding + rightPadding
            fill: root.style === SheetActionStyle.filled ? root.colors.accent : null
            borderColor: root.style === SheetActionStyle.danger ? root.colors.danger : null
            textColor: root.style === SheetActionStyle.danger ? root.colors.danger : null
        }
    }
    Component {
        id: textStyle
        AbstractButton {
            id: plain
            objectName: root.action.key || ""
            enabled: root.pressed !== null
            text: root.action.label || ""
            implicitWidth: Math.ceil(plainLabel.implicitWidth) + 24
            implicitHeight: root.height
            padding: 0
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.Button
            Accessible.name: text
            onClicked: if (root.pressed) root.pressed()
            Keys.onReturnPressed: if (enabled) clicked()
            Keys.onEnterPressed: if (enabled) clicked()
            contentItem: Text {
                id: plainLabel
                text: plain.text
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.family: Theme.bodyFont
                font.pointSize: KitLayout.points(13)
                font.weight: Font.DemiBold
                color: plain.enabled ? root.colors.accent : root.colors.inkMuted
                elide: Text.ElideRight
                Accessible.ignored: true
            }
            background: Rectangle {
                color: plain.visualFocus ? Kit.alpha(root.colors.accent, Kit.focusOpacity)
                     : plain.down ? Kit.alpha(root.colors.ink, Kit.pressOpacity)
                     : "transparent"
            }
        }
    }
}
