import QtQuick
import Wendlemark.Kit

// A row with a hairline below (and above with topLine). Only with a
// tapAction does it highlight under the pointer, take clicks and announce
// itself as a button; a click on a button inside the row stays that
// button's own (the row's click area lies under the content). With a
// tapAction the row is also a stop of the Tab key (unless keyboardReach is
// turned off, for a row whose own buttons are its keyboard's way), announced focused
// while it is: Return, Enter and Space tap it, the up and down arrows go to
// the rows beside it that are reachable too (a chooser's list of rows), and
// the Menu key and Shift+F10 call menuAction where there is one. The
// pointer never gives the row the focus, so while it has it the keyboard
// (or the program for the keyboard) put it there, and the focus ring shows.
Item {
    id: root

    property Palette colors: NativeColors.current
    property var tapAction: null
    // Called by the Menu key and Shift+F10 while the row has the focus.
    property var menuAction: null
    property bool topLine: false
    property real minHeight: 44
    property real padding: 0
    property real leftPadding: padding
    property real rightPadding: padding
    property real topPadding: padding
    property real bottomPadding: padding
    property string semanticLabel
    property bool keyboardReach: true
    readonly property bool hovered: hover.hovered
    // The keyboard is on the row (reached by Tab or an arrow key).
    readonly property bool keyboardFocus: activeFocus && reachable
    readonly property bool reachable: keyboardReach && tapAction !== null
    default property alias content: body.data

    width: parent ? parent.width : 0
    implicitHeight: Math.max(minHeight, topPadding + body.childrenRect.height + bottomPadding)
    activeFocusOnTab: reachable
    Accessible.role: tapAction !== null ? Accessible.Button : Accessible.NoRole
    Accessible.name: semanticLabel
    Accessible.focusable: reachable
    Accessible.ignored: tapAction === null
    // Qt 6.4's QML has no function-typed properties, so the action is a var.
    Accessible.onPressAction: if (tapAction) tapAction() // qmllint disable type

    Keys.enabled: reachable
    Keys.onReturnPressed: function (event) { root._tapByKey(event) }
    Keys.onEnterPressed: function (event) { root._tapByKey(event) }
    Keys.onSpacePressed: function (event) { root._tapByKey(event) }
    Keys.onUpPressed: root.stepKeyboardFocus(-1)
    Keys.onDownPressed: root.stepKeyboardFocus(1)
    Keys.onPressed: function (event) {
        if (root.menuAction !== null && (event.key === Qt.Key_Menu
                || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier)))) {
            event.accepted = true
            root.menuAction() // qmllint disable type
        }
    }

    function _tapByKey(event) {
        event.accepted = true
        if (!event.isAutoRepeat)
            tapAction() // qmllint disable type
    }

    // Puts the keyboard on the row, shown as it is for the Tab key.
    function takeKeyboardFocus() {
        if (reachable)
            forceActiveFocus(Qt.TabFocusReason)
    }

    // The nearest reachable row above (step -1) or below (+1) among the
    // row's siblings, by their place on screen.
    function stepKeyboardFocus(step) {
        if (!parent)
            return
        const rows = []
        for (let i = 0; i < parent.children.length; ++i) {
            const c = parent.children[i]
            if (c.reachable === true && c.visible && c.takeKeyboardFocus !== undefined)
                rows.push(c)
        }
        rows.sort(function (a, b) { return a.y - b.y })
        const next = rows[rows.indexOf(root) + step]
        if (next)
            next.takeKeyboardFocus()
    }

    Rectangle {
        anchors.fill: parent
        color: root.hovered || root.keyboardFocus ? root.colors.canvasAlt : "transparent"
        Rectangle {
            anchors.fill: parent
            visible: root.keyboardFocus
            color: Kit.alpha(root.colors.accent, Kit.focusOpacity)
        }
    }
    MouseArea {
        objectName: "hairline-row-tap"
        anchors.fill: parent
        enabled: root.tapAction !== null
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: root.tapAction() // qmllint disable type
    }
    HoverHandler {
        id: hover
        enabled: root.tapAction !== null
    }
    Item {
        id: body
        x: root.leftPadding
        y: root.topPadding
        width: root.width - root.leftPadding - root.rightPadding
        height: root.height - root.topPadding - root.bottomPadding
    }
    Hairline {
        visible: root.topLine
        colors: root.colors
        width: root.width
    }
    Hairline {
        colors: root.colors
        width: root.width
        y: root.height - 1
    }
    FocusRing {
        colors: root.colors
        shown: root.keyboardFocus
    }
}
