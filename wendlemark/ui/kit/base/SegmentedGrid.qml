import QtQuick
import QtQuick.Controls
import Wendlemark.Kit

// A choice of equal segments side by side. `items` are {value, label,
// detail}; the segment whose value equals `selected` is drawn selected
// (none when nothing matches). A tap on the selected segment calls
// reselectAction when there is one; every other tap calls
// changeAction(value). The grid keeps no selection of its own.
Item {
    id: root

    property Palette colors: NativeColors.current
    property var items: []
    property var selected
    property var changeAction: null
    property var reselectAction: null
    // Colours; null: sheetSurface and hairline.
    property var background: null
    property var border: null
    property real cellHeight: 44
    property real labelSize: 13
    property bool fillHeight: false

    readonly property color segmentFill: background !== null ? background : colors.sheetSurface
    readonly property real contentHeight: {
        let h = cellHeight
        for (let i = 0; i < segments.count; ++i) {
            const segment = segments.itemAt(i)
            if (segment)
                h = Math.max(h, segment.naturalHeight)
        }
        return h
    }
    readonly property real segmentWidth: items.length > 0
        ? (width - 2 - (items.length - 1)) / items.length : 0

    width: parent ? parent.width : 0
    implicitHeight: contentHeight + 2
    height: fillHeight && parent ? parent.height : implicitHeight

    function tap(value) {
        if (value === selected && reselectAction !== null)
            reselectAction()
        else if (changeAction !== null)
            changeAction(value)
    }

    Row {
        x: 1
        y: 1
        Repeater {
            id: segments
            model: root.items
            AbstractButton {
                id: segment
                required property var modelData
                required property int index
                readonly property bool isSelected: modelData.value === root.selected
                readonly property bool hasDetail: (modelData.detail || "") !== ""
                readonly property real naturalHeight: hasDetail
                    ? 12 + detailText.implicitHeight + 8 + labelText.implicitHeight + 13
                    : labelText.implicitHeight
                objectName: "segment-" + index
                width: root.segmentWidth + (index > 0 ? 1 : 0)
                height: root.height - 2
                leftPadding: (index > 0 ? 1 : 0) + (hasDetail ? 10 : 8)
                rightPadding: hasDetail ? 10 : 8
                topPadding: hasDetail ? 12 : 0
                bottomPadding: hasDetail ? 13 : 0
                text: modelData.label
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.Button
                Accessible.name: modelData.label
                Accessible.checkable: true
                Accessible.checked: isSelected
                onClicked: root.tap(modelData.value)

                background: Item {
                    Rectangle {
                        visible: segment.index > 0
                        width: 1
                        height: parent.height
                        color: root.colors.hairline
                    }
                    Rectangle {
                        objectName: "segment-fill"
                        x: segment.index > 0 ? 1 : 0
                        width: parent.width - x
                        height: parent.height
                        color: segment.isSelected ? root.colors.accentWash : root.segmentFill
                        Rectangle {
                            anchors.fill: parent
                            color: segment.down ? Kit.alpha(root.colors.ink, Kit.pressOpacity)
                                 : segment.hovered ? Kit.alpha(root.colors.ink, Kit.hoverOpacity)
                                 : "transparent"
                        }
                    }
                }
                contentItem: Item {
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        spacing: 8
                        MonoText {
                            id: detailText
                            visible: segment.hasDetail
                            width: parent.width
                            colors: root.colors
                            size: 14
                            text: segment.modelData.detail || ""
                            color: segment.isSelected ? root.colors.accent : root.colors.inkMuted
                            elide: Text.ElideRight
                            Accessible.ignored: true
                        }
                        Text {
                            id: labelText
                            width: parent.width
                            text: segment.modelData.label
                            horizontalAlignment: segment.hasDetail ? Text.AlignLeft : Text.AlignHCenter
                            font.pointSize: KitLayout.points(root.labelSize)
                            font.weight: segment.isSelected ? Font.DemiBold : Font.Normal
                            color: segment.isSelected ? root.colors.accent : root.colors.inkSecondary
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            Accessible.ignored: true
                        }
                    }
                }
            }
        }
    }
    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: 1
        border.color: root.border !== null ? root.border : root.colors.hairline
    }
}
