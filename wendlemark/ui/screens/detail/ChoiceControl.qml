import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n

// A review row's choice: Mine, Theirs, Both, drawn as the kit's
// SegmentedGrid draws its segments. Tapping the chosen segment again clears
// the choice. Never disabled, also not while an application runs.
//
// The review table has one of these on every row, and each row the list
// builds for its first frame pays for it, so it is drawn with as few items
// and bindings as it takes: one frame, one wash behind the chosen segment,
// one press/hover shade, two dividers, a text per segment (which is also the
// segment's focus and accessible item), and one tap and one hover handler
// that tell the segments apart by x.
Rectangle {
    id: control

    property Palette colors: NativeColors.current
    property var row: ({ id: 0 })
    // The page's ConflictResolutionController.
    property var resolution: null
    property bool phone: false

    readonly property string selected: resolution ? (resolution.choices, resolution.choiceOf(row.id))
                                                  : ""
    readonly property int selectedIndex: selected === "keepMine" ? 0
                                       : selected === "keepTheirs" ? 1
                                       : selected === "keepBoth" ? 2 : -1
    // Each segment's fill is this wide; segment i's fill starts at
    // 1 + i * (segmentWidth + 1), after the frame and the dividers before it.
    readonly property real segmentWidth: (width - 4) / 3
    readonly property real fontSize: KitLayout.points(phone ? 12.5 : 12)

    objectName: "conflict-choice-" + row.id
    width: parent ? parent.width : 0
    implicitHeight: (phone ? 44 : 52) + 2
    height: !phone && parent ? parent.height : implicitHeight
    color: colors.canvasBase
    border.width: 1
    border.color: colors.hairline

    function tap(value) {
        if (!resolution)
            return
        if (value === selected)
            resolution.clearChoice(row.id)
        else
            resolution.choose(row.id, value)
    }

    function segmentAt(x) {
        return Math.max(0, Math.min(2, Math.floor((x - 1) / (segmentWidth + 1))))
    }

    Rectangle {
        visible: control.selectedIndex >= 0
        x: 1 + Math.max(0, control.selectedIndex) * (control.segmentWidth + 1)
        y: 1
        width: control.segmentWidth
        height: control.height - 2
        color: control.colors.accentWash
    }
    Rectangle {
        visible: tapping.pressed || hovering.hovered
        x: 1 + control.segmentAt(tapping.pressed ? tapping.point.position.x
                                                 : hovering.point.position.x) * (control.segmentWidth + 1)
        y: 1
        width: control.segmentWidth
        height: control.height - 2
        color: control.colors.ink
        opacity: tapping.pressed ? Kit.pressOpacity : Kit.hoverOpacity
    }
    Rectangle {
        x: 1 + control.segmentWidth
        y: 1
        width: 1
        height: control.height - 2
        color: control.border.color
    }
    Rectangle {
        x: 2 + 2 * control.segmentWidth
        y: 1
        width: 1
        height: control.height - 2
        color: control.border.color
    }

    component Segment: Text {
        required property int index
        required property string value
        readonly property bool isSelected: control.selectedIndex === index

        x: 1 + index * (control.segmentWidth + 1) + 8
        y: 1
        width: control.segmentWidth - 16
        height: control.height - 2
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pointSize: control.fontSize
        font.weight: isSelected ? Font.DemiBold : Font.Normal
        color: isSelected ? control.colors.accent : control.colors.inkSecondary
        elide: Text.ElideRight
        maximumLineCount: 1
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.checkable: true
        Accessible.checked: isSelected
        Accessible.onPressAction: control.tap(value)
    }

    Segment { id: mine; objectName: "segment-0"; index: 0; value: "keepMine"; text: L10n.mineChoice }
    Segment { id: theirs; objectName: "segment-1"; index: 1; value: "keepTheirs"; text: L10n.theirsChoice }
    Segment { id: both; objectName: "segment-2"; index: 2; value: "keepBoth"; text: L10n.bothChoice }

    // Space on a focused segment (the texts take no keys themselves).
    Keys.onSpacePressed: {
        const segment = mine.activeFocus ? mine : theirs.activeFocus ? theirs
                      : both.activeFocus ? both : null
        if (segment)
            control.tap(segment.value)
    }

    TapHandler {
        id: tapping
        onTapped: function (point) {
            const segment = [mine, theirs, both][control.segmentAt(point.position.x)]
            segment.forceActiveFocus(Qt.MouseFocusReason)
            control.tap(segment.value)
        }
    }
    HoverHandler {
        id: hovering
    }
}
