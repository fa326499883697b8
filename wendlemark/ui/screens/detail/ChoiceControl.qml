pragma ComponentBehavior: Bound
import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.State

// A review row's choice: Mine, Theirs, Both, drawn by the kit's
// SegmentStrip, as every SegmentedGrid is. Tapping the chosen segment again
// clears the choice. Never disabled, also not while an application runs.
//
// The review table has one of these on every row, and each row the list
// builds for its first frame pays for it, so it is drawn with as few items
// and bindings as it takes: one strip that draws the frame, the wash behind
// the chosen segment, the press/hover shade and the dividers, and takes the
// taps and the hover, and a text per segment (which is also the segment's
// focus and accessible item, and which the strip places).
SegmentStrip {
    id: control

    property Palette colors: NativeColors.current
    property conflictRow row
    // The page's ConflictResolutionController.
    property var resolution: null
    property bool phone: false

    readonly property string selected: resolution ? (resolution.choices, resolution.choiceOf(row.id))
                                                  : ""
    readonly property real fontSize: KitLayout.points(phone ? 12.5 : 12)

    objectName: "conflict-choice-" + row.id
    width: parent ? parent.width : 0
    implicitHeight: (phone ? 44 : 52) + 2
    height: !phone && parent ? parent.height : implicitHeight
    selectedIndex: selected === NameTables.keepMine ? 0
                 : selected === NameTables.keepTheirs ? 1
                 : selected === NameTables.keepBoth ? 2 : -1
    color: colors.canvasBase
    frameColor: colors.hairline
    washColor: colors.accentWash
    shadeColor: colors.ink
    pressOpacity: Kit.pressOpacity
    hoverOpacity: Kit.hoverOpacity
    labelInset: 8

    function tap(value) {
        if (!resolution)
            return
        if (value === selected)
            resolution.clearChoice(row.id)
        else
            resolution.choose(row.id, value)
    }

    component Segment: Text {
        required property int index
        required property string value

        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pointSize: control.fontSize
        font.weight: control.selectedIndex === index ? Font.DemiBold : Font.Normal
        color: control.selectedIndex === index ? control.colors.accent : control.colors.inkSecondary
        elide: Text.ElideRight
        maximumLineCount: 1
        activeFocusOnTab: true
        // The pointer put the focus here (a tap): no focus ring.
        property bool pointerFocus: false
        onActiveFocusChanged: if (!activeFocus) pointerFocus = false
        Accessible.focusable: true
        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.checkable: true
        Accessible.checked: control.selectedIndex === index
        Accessible.onPressAction: control.tap(value)
    }

    Segment { id: mine; objectName: "segment-0"; index: 0; value: NameTables.keepMine; text: L10n.mineChoice }
    Segment { id: theirs; objectName: "segment-1"; index: 1; value: NameTables.keepTheirs; text: L10n.theirsChoice }
    Segment { id: both; objectName: "segment-2"; index: 2; value: NameTables.keepBoth; text: L10n.bothChoice }

    readonly property Segment focusedSegment: mine.activeFocus ? mine : theirs.activeFocus ? theirs
                                         : both.activeFocus ? both : null

    // Space, Return and Enter on a focused segment (the texts take no keys
    // themselves).
    Keys.onSpacePressed: function (event) { control.tapByKey(event) }
    Keys.onReturnPressed: function (event) { control.tapByKey(event) }
    Keys.onEnterPressed: function (event) { control.tapByKey(event) }
    function tapByKey(event) {
        const segment = focusedSegment
        if (!segment) {
            event.accepted = false
            return
        }
        event.accepted = true
        if (!event.isAutoRepeat)
            control.tap(segment.value)
    }

    onTapped: function (index) {
        const segment = [mine, theirs, both][index]
        segment.pointerFocus = true
        segment.forceActiveFocus(Qt.MouseFocusReason)
        control.tap(segment.value)
    }

    // The focus ring on the segment the keyboard is on (one per choice).
    FocusRing {
        readonly property Segment segment: control.focusedSegment
        anchors.fill: undefined
        x: segment ? segment.x - control.labelInset : 0
        y: segment ? segment.y : 0
        width: segment ? segment.width + 2 * control.labelInset : 0
        height: segment ? segment.height : 0
        colors: control.colors
        shown: !!segment && !segment.pointerFocus
    }
}
