import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n

// A review row's choice: Mine, Theirs, Both, drawn as the kit's
// SegmentedGrid draws its segments. Tapping the chosen segment again clears
// the choice. Never disabled, also not while an application runs.
//
// Built of plain items and handlers rather than the grid's buttons: the
// review table has one of these on every row, and each row the list builds
// for its first frame paid for three controls with their background and
// content items.
Item {
    id: control

    property Palette colors: NativeColors.current
    property var row: ({ id: 0 })
    // The page's ConflictResolutionController.
    property var resolution: null
    property bool phone: false

    readonly property string selected: resolution ? (resolution.choices, resolution.choiceOf(row.id))
                                                  : ""
    readonly property var items: (L10n.revision, [
        { value: "keepMine", label: L10n.mineChoice },
        { value: "keepTheirs", label: L10n.theirsChoice },
        { value: "keepBoth", label: L10n.bothChoice }
    ])
    readonly property real segmentWidth: (width - 2 - (items.length - 1)) / items.length

    objectName: "conflict-choice-" + row.id
    width: parent ? parent.width : 0
    implicitHeight: (phone ? 44 : 52) + 2
    height: !phone && parent ? parent.height : implicitHeight

    function tap(value) {
        if (!resolution)
            return
        if (value === selected)
            resolution.clearChoice(row.id)
        else
            resolution.choose(row.id, value)
    }

    Repeater {
        model: control.items
        Item {
            id: segment
            required property var modelData
            required property int index
            readonly property bool isSelected: modelData.value === control.selected

            objectName: "segment-" + index
            x: 1 + index * control.segmentWidth + Math.max(0, index - 1)
            y: 1
            width: control.segmentWidth + (index > 0 ? 1 : 0)
            height: control.height - 2
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: modelData.label
            Accessible.checkable: true
            Accessible.checked: isSelected
            Accessible.onPressAction: control.tap(modelData.value)
            Keys.onSpacePressed: control.tap(modelData.value)

            Rectangle {
                visible: segment.index > 0
                width: 1
                height: parent.height
                color: control.colors.hairline
            }
            Rectangle {
                objectName: "segment-fill"
                x: segment.index > 0 ? 1 : 0
                width: parent.width - x
                height: parent.height
                color: segment.isSelected ? control.colors.accentWash : control.colors.canvasBase
                Rectangle {
                    anchors.fill: parent
                    color: tapping.pressed ? Kit.alpha(control.colors.ink, Kit.pressOpacity)
                         : hovering.hovered ? Kit.alpha(control.colors.ink, Kit.hoverOpacity)
                         : "transparent"
                }
            }
            Text {
                x: (segment.index > 0 ? 1 : 0) + 8
                width: parent.width - x - 8
                height: parent.height
                text: segment.modelData.label
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pointSize: KitLayout.points(control.phone ? 12.5 : 12)
                font.weight: segment.isSelected ? Font.DemiBold : Font.Normal
                color: segment.isSelected ? control.colors.accent : control.colors.inkSecondary
                elide: Text.ElideRight
                maximumLineCount: 1
                Accessible.ignored: true
            }
            TapHandler {
                id: tapping
                onTapped: {
                    segment.forceActiveFocus(Qt.MouseFocusReason)
                    control.tap(segment.modelData.value)
                }
            }
            HoverHandler {
                id: hovering
            }
        }
    }
    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: 1
        border.color: control.colors.hairline
    }
}
