import QtQuick
import QtQml.Models
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.State

// One rule of the filter manager's list. One handler takes every gesture
// of the row: a tap edits; a drag towards the start edge swipes (released
// past 40 % of the width it deletes at once, else it springs back); after a
// press-and-hold a vertical drag moves the row in the view only, and the
// drop sends the move, unless the row is back where it started. The
// switch keeps its own taps.
Item {
    id: root

    required property var record
    required property string ruleId
    required property var rule
    required property int index

    property Palette colors: NativeColors.current
    property ListView view: null
    property DelegateModel visualModel: null
    property Item screen: null

    readonly property int visualIndex: DelegateModel.itemsIndex
    // How far the row is swiped (negative: towards the left).
    property alias swipeOffset: content.x
    readonly property bool ruleEnabled: rule.enabled
    readonly property color textColor: ruleEnabled ? colors.ink : colors.inkMuted
    readonly property string headText: (L10n.revision, FilterRuleText.head(L10n, rule))
    // Towards the start edge: to the left unless the layout is mirrored.
    readonly property real startward: Qt.application.layoutDirection === Qt.RightToLeft ? 1 : -1

    objectName: "rule-row-" + ruleId
    height: row.implicitHeight
    z: gestures.reordering ? 2 : 0

    // Behind the row while it is swiped away.
    Rectangle {
        objectName: "rule-swipe-background"
        anchors.fill: parent
        visible: content.x !== 0
        color: Kit.alpha(root.colors.danger, 0.18)
        Icon {
            name: "delete"
            size: 18
            color: root.colors.danger
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: parent.right
            anchors.rightMargin: 20
        }
    }

    Rectangle {
        id: content
        width: parent.width
        height: parent.height
        color: gestures.reordering ? root.colors.canvasAlt : root.colors.canvasBase

        Behavior on x {
            enabled: !gestures.swiping
            NumberAnimation { duration: Theme.motion ? 180 : 0; easing.type: Easing.OutCubic }
        }

        MouseArea {
            id: gestures
            objectName: "rule-gestures"
            anchors.fill: parent
            pressAndHoldInterval: 500
            cursorShape: Qt.PointingHandCursor

            property point start
            property bool swiping: false
            property bool reordering: false
            property int fromIndex: -1
            // A swipe or a drag happened since the press: its release is
            // no tap.
            property bool gestured: false

            function reset() {
                swiping = false
                reordering = false
                preventStealing = false
                if (root.view)
                    root.view.dragging = false
            }

            onPressed: function (mouse) {
                start = mapToItem(root, mouse.x, mouse.y)
                gestured = false
                reset()
            }
            onPositionChanged: function (mouse) {
                if (reordering) {
                    const p = mapToItem(root.view.contentItem, mouse.x, mouse.y)
                    const target = root.view.indexAt(10, p.y)
                    if (target >= 0 && target !== root.visualIndex)
                        root.visualModel.items.move(root.visualIndex, target)
                    return
                }
                const p = mapToItem(root, mouse.x, mouse.y)
                const dx = p.x - start.x
                const dy = p.y - start.y
                if (!swiping && dx * root.startward > 8 && Math.abs(dx) > Math.abs(dy)) {
                    swiping = true
                    gestured = true
                    preventStealing = true
                }
                if (swiping)
                    content.x = root.startward < 0 ? Math.min(0, dx) : Math.max(0, dx)
            }
            onPressAndHold: {
                if (swiping)
                    return
                reordering = true
                gestured = true
                preventStealing = true
                root.view.dragging = true
                fromIndex = root.visualIndex
            }
            onReleased: {
                if (reordering) {
                    const from = fromIndex
                    const to = root.visualIndex
                    // The view's order goes back to the stored one; the
                    // re-read list brings the move as one change.
                    if (to !== from)
                        root.visualModel.items.move(to, from)
                    reset()
                    root.screen.move(from, to)
                } else if (swiping) {
                    const gone = Math.abs(content.x) > 0.4 * root.width
                    reset()
                    if (gone)
                        root.screen.removeAt(root.index)
                    else
                        content.x = 0
                }
            }
            onCanceled: {
                if (reordering && root.visualIndex !== fromIndex)
                    root.visualModel.items.move(root.visualIndex, fromIndex)
                reset()
                content.x = 0
            }
            onClicked: {
                if (!gestured)
                    root.screen.editAt(root.index)
            }
        }

        HairlineRow {
            id: row
            width: parent.width
            colors: root.colors
            minHeight: 44
            semanticLabel: root.headText + root.rule.pattern
            leftPadding: 20
            rightPadding: 20
            topPadding: 11
            bottomPadding: 11

            Row {
                width: row.width - row.leftPadding - row.rightPadding
                spacing: 14

                MonoText {
                    width: 16
                    anchors.verticalCenter: parent.verticalCenter
                    colors: root.colors
                    size: 12
                    color: root.colors.inkFaint
                    text: root.index + 1
                }
                Column {
                    id: texts
                    width: parent.width - 16 - 44 - 2 * parent.spacing
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 5

                    Text {
                        objectName: "rule-line"
                        width: parent.width
                        textFormat: Text.RichText
                        wrapMode: Text.Wrap
                        color: root.textColor
                        font: Qt.font({ family: Theme.bodyFont, pointSize: KitLayout.points(14),
                                        weight: Font.DemiBold })
                        readonly property font patternFont: Qt.font({
                            family: Theme.monoFont, pointSize: KitLayout.points(13),
                            weight: Font.DemiBold })
                        text: FilterRuleText.line(root.headText, root.rule.pattern, font,
                                                  patternFont, width)
                    }
                    Text {
                        objectName: "rule-status"
                        width: parent.width
                        elide: Text.ElideRight
                        font.family: Theme.bodyFont
                        font.pointSize: KitLayout.points(11.5)
                        color: root.colors.inkMuted
                        text: (L10n.revision, FilterRuleText.status(L10n, root.rule))
                    }
                }
                NativeSwitch {
                    objectName: "rule-toggle-" + root.ruleId
                    anchors.verticalCenter: parent.verticalCenter
                    colors: root.colors
                    value: root.ruleEnabled
                    label: root.headText + root.rule.pattern
                    changeAction: function (on) { root.screen.setEnabledAt(root.index, on) }
                }
            }
        }
    }
}
