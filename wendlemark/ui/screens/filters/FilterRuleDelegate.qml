import QtQuick
import QtQuick.Templates as T
import QtQml.Models
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.State

// One rule of the filter manager's list. One handler takes every pointer
// gesture of the row; after a press-and-hold a vertical drag moves the row
// in the view only, and the drop sends the move, unless the row is back
// where it started. The switch keeps its own taps.
//
// Compact (touch) layout: a tap edits; a drag towards the start edge
// swipes, and released past 40 % of the width it asks before deleting
// (the row springs back when the user keeps the rule), else it springs
// back at once.
//
// Desktop layout: no swipe, so that a slow drag of the mouse never
// deletes. A click selects the row (it takes the focus), a double-click
// edits, a right-click opens the row's menu (Edit, Delete). The row is a
// stop of the Tab key: Return or Enter edits, Delete (or Backspace) asks
// before deleting, the menu key or Shift+F10 opens the menu, Space
// switches the rule, and the up and down arrows go to the rows beside.
//
// The row changes nothing itself: it reports each gesture through a signal
// and its page acts on it.
Item {
    id: root

    required property string ruleId
    required property filterRule rule
    required property int index

    property Palette colors: NativeColors.current
    property ListView view: null
    property DelegateModel visualModel: null
    // This rule's menu is open: the row stays marked.
    property bool marked: false

    // Edit the rule; ask before deleting it (the page springs the row back
    // through springBack() when the rule stays); switch it; put the focus
    // on the row at `index`; open the row's menu at (x, y) in the row; move
    // the rule from one place to another.
    signal editRequested()
    signal deleteRequested()
    signal enabledRequested(bool on)
    signal focusRequested(int index)
    signal menuRequested(real x, real y)
    signal moveRequested(int from, int to)

    readonly property int visualIndex: DelegateModel.itemsIndex
    // A press-and-hold drag is moving the row.
    readonly property bool reordering: gestures.reordering
    // The compact layout is the touch one.
    readonly property bool touch: Metrics.compact
    // The row has the focus (a click or the keyboard put it there).
    readonly property bool focused: keys.activeFocus
    // The keyboard put it there (Tab, an arrow key), as a sheet opened
    // from the row needs to know.
    readonly property bool keyboardFocus: keys.visualFocus
    // Shared with answers that arrive after the row is gone.
    readonly property var life: ({ alive: true })
    // How far the row is swiped (negative: towards the left).
    property alias swipeOffset: content.x
    readonly property bool ruleEnabled: rule.enabled
    readonly property color textColor: ruleEnabled ? colors.ink : colors.inkMuted
    readonly property string headText: (L10n.revision, FilterRuleText.head(L10n, rule))
    // Towards the start edge: to the left unless the layout is mirrored.
    // The linter of Qt 6.4 takes Qt.application for the core's type, which
    // has no layoutDirection; the running one has it.
    readonly property real startward: Qt.application.layoutDirection === Qt.RightToLeft ? 1 : -1 // qmllint disable type

    objectName: "rule-row-" + ruleId
    height: row.implicitHeight
    z: gestures.reordering ? 2 : 0

    Component.onDestruction: life.alive = false

    // Puts the focus on the row; `keyboard`: shown as the Tab key shows it.
    function takeFocus(keyboard) {
        keys.forceActiveFocus(keyboard ? Qt.TabFocusReason : Qt.MouseFocusReason)
    }
    function edit() {
        root.editRequested()
    }
    // Asks before the rule goes; the row springs back when it stays.
    function askToDelete() {
        root.deleteRequested()
    }
    function springBack() {
        content.x = 0
    }
    // The row's menu, at (x, y) in the row, or below its number.
    function openMenu(x, y) {
        root.menuRequested(x === undefined ? 20 : x, y === undefined ? root.height : y)
    }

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
        color: gestures.reordering || hover.hovered ? root.colors.canvasAlt : root.colors.canvasBase

        // The selected row (desktop): as a focused control is shown.
        Rectangle {
            objectName: "rule-focus"
            anchors.fill: parent
            visible: (root.focused || root.marked) && !root.touch
            color: Kit.alpha(root.colors.accent, Kit.focusOpacity)
        }
        HoverHandler {
            id: hover
            enabled: !root.touch
        }

        // The row's stop for the keyboard; a click gives it the focus too.
        T.AbstractButton {
            id: keys
            objectName: "rule-keys"
            anchors.fill: parent
            focusPolicy: root.touch ? Qt.NoFocus : Qt.TabFocus
            hoverEnabled: false
            // The row as a screen reader reads it: its sentence, a button
            // that edits the rule (the switch beside it turns it on or off).
            Accessible.role: Accessible.Button
            Accessible.name: root.headText + root.rule.pattern
            Accessible.focusable: true
            Accessible.onPressAction: root.edit()
            onClicked: root.enabledRequested(!root.ruleEnabled)
            Keys.onReturnPressed: root.edit()
            Keys.onEnterPressed: root.edit()
            Keys.onDeletePressed: root.askToDelete()
            Keys.onUpPressed: root.focusRequested(root.index - 1)
            Keys.onDownPressed: root.focusRequested(root.index + 1)
            FocusRing {
                colors: root.colors
                shown: keys.visualFocus && !root.touch
            }
            Keys.onPressed: function (event) {
                if (event.key === Qt.Key_Backspace) {
                    root.askToDelete()
                    event.accepted = true
                } else if (event.key === Qt.Key_Menu
                           || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
                    root.openMenu()
                    event.accepted = true
                }
            }
        }

        Behavior on x {
            enabled: !gestures.swiping
            NumberAnimation { duration: Theme.motion ? 180 : 0; easing.type: Easing.OutCubic }
        }

        MouseArea {
            id: gestures
            objectName: "rule-gestures"
            anchors.fill: parent
            pressAndHoldInterval: 500
            acceptedButtons: root.touch ? Qt.LeftButton : Qt.LeftButton | Qt.RightButton
            cursorShape: root.touch ? Qt.PointingHandCursor : Qt.ArrowCursor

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
            }

            onPressed: function (mouse) {
                start = mapToItem(root, mouse.x, mouse.y)
                gestured = false
                reset()
                if (!root.touch)
                    root.takeFocus(false)
                if (mouse.button === Qt.RightButton) {
                    gestured = true
                    root.openMenu(start.x, start.y)
                }
            }
            onPositionChanged: function (mouse) {
                if (!(mouse.buttons & Qt.LeftButton))
                    return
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
                if (root.touch && !swiping && dx * root.startward > 8 && Math.abs(dx) > Math.abs(dy)) {
                    swiping = true
                    gestured = true
                    preventStealing = true
                }
                if (swiping)
                    content.x = root.startward < 0 ? Math.min(0, dx) : Math.max(0, dx)
            }
            onPressAndHold: function (mouse) {
                if (swiping || mouse.button !== Qt.LeftButton)
                    return
                reordering = true
                gestured = true
                preventStealing = true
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
                    root.moveRequested(from, to)
                } else if (swiping) {
                    const past = Math.abs(content.x) > 0.4 * root.width
                    reset()
                    if (past)
                        root.askToDelete()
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
            onClicked: function (mouse) {
                if (!gestured && root.touch && mouse.button === Qt.LeftButton)
                    root.edit()
            }
            onDoubleClicked: function (mouse) {
                if (!root.touch && mouse.button === Qt.LeftButton)
                    root.edit()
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
                    changeAction: function (on) { root.enabledRequested(on) }
                }
            }
        }
    }
}
