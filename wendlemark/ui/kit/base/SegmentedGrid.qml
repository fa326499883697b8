pragma ComponentBehavior: Bound
import QtQuick
import Wendlemark.Kit

// A choice of equal segments side by side. `items` are {value, label,
// detail}; the segment whose value equals `selected` is drawn selected
// (none when nothing matches). A tap on the selected segment calls
// reselectAction when there is one; every other tap calls
// changeAction(value). The grid keeps no selection of its own.
//
// The kit's SegmentStrip draws the frame, the fills, the wash behind the
// selected segment, the press and hover shade and the dividers, and takes
// the taps and the hover; above it, each segment is its texts, its focus
// and its accessible item.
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
    readonly property real segmentWidth: strip.segmentWidth

    width: parent ? parent.width : 0
    implicitHeight: contentHeight + 2
    height: fillHeight && parent ? parent.height : implicitHeight

    function tap(value) {
        if (value === selected && reselectAction !== null)
            // Qt 6.4's QML has no function-typed properties, so the action is a var.
            reselectAction() // qmllint disable type
        else if (changeAction !== null)
            changeAction(value)
    }

    SegmentStrip {
        id: strip
        anchors.fill: parent
        count: Math.max(1, root.items.length)
        selectedIndex: {
            for (let i = 0; i < root.items.length; ++i) {
                if (root.items[i].value === root.selected)
                    return i
            }
            return -1
        }
        color: root.segmentFill
        frameColor: root.border !== null ? root.border : root.colors.hairline
        washColor: root.colors.accentWash
        shadeColor: root.colors.ink
        pressOpacity: Kit.pressOpacity
        hoverOpacity: Kit.hoverOpacity

        onTapped: function (index) {
            const segment = segments.itemAt(index)
            if (!segment)
                return
            segment.pointerFocus = true
            segment.forceActiveFocus(Qt.MouseFocusReason)
            root.tap(segment.modelData.value)
        }
    }

    Repeater {
        id: segments
        model: root.items
        Item {
            id: segment
            required property var modelData
            required property int index
            readonly property bool isSelected: modelData.value === root.selected
            readonly property bool hasDetail: (modelData.detail || "") !== ""
            readonly property real naturalHeight: hasDetail
                ? 12 + detailText.implicitHeight + 8 + labelText.implicitHeight + 13
                : labelText.implicitHeight
            objectName: "segment-" + index
            // Over the segment's fill, as the strip lays it out.
            x: 1 + index * (strip.segmentWidth + 1)
            y: 1
            width: Math.max(0, strip.segmentWidth)
            height: root.height - 2
            // The pointer put the focus here (a tap): no focus ring.
            property bool pointerFocus: false
            onActiveFocusChanged: if (!activeFocus) pointerFocus = false
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: modelData.label
            Accessible.checkable: true
            Accessible.checked: isSelected
            Accessible.focusable: true
            Accessible.onPressAction: root.tap(modelData.value)
            Keys.onSpacePressed: function (event) { segment.tapByKey(event) }
            Keys.onReturnPressed: function (event) { segment.tapByKey(event) }
            Keys.onEnterPressed: function (event) { segment.tapByKey(event) }

            function tapByKey(event) {
                event.accepted = true
                if (!event.isAutoRepeat)
                    root.tap(modelData.value)
            }

            FocusRing {
                colors: root.colors
                shown: segment.activeFocus && !segment.pointerFocus
            }

            Item {
                x: segment.hasDetail ? 10 : 8
                y: segment.hasDetail ? 12 : 0
                width: parent.width - 2 * x
                height: parent.height - y - (segment.hasDetail ? 13 : 0)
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
