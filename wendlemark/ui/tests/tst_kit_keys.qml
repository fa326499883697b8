pragma ComponentBehavior: Bound
import QtQuick
import QtTest
import Wendlemark.Harness
import Wendlemark.Kit

// The kit's controls by keyboard: every one is a Tab stop that shows the
// focus ring, Return and Enter press a button as Space does (and go no
// further), the switches toggle by Space and Return, a row's Menu key and
// Shift+F10 open its menu, and a control that cannot act is no Tab stop.
Item {
    id: container
    width: 600
    height: 500

    property var log: []

    Component {
        id: controls
        Column {
            id: column
            width: 400
            property bool switchOn: false
            property bool rowOn: false
            // Return that no control takes reaches the column.
            Keys.onReturnPressed: container.log = container.log.concat(["column"])
            BlockButton {
                objectName: "plain"
                label: "Plain"
                tapAction: function () { container.log = container.log.concat(["plain"]) }
            }
            BlockButton {
                objectName: "filled"
                label: "Filled"
                fill: NativeColors.current.accent
                tapAction: function () { container.log = container.log.concat(["filled"]) }
            }
            BlockButton {
                objectName: "inert"
                label: "Inert"
            }
            NativeSwitch {
                objectName: "switch"
                label: "Alone"
                value: column.switchOn
                changeAction: function (on) { column.switchOn = on }
            }
            SwitchRow {
                objectName: "switch-row"
                label: "In a row"
                value: column.rowOn
                changeAction: function (on) { column.rowOn = on }
            }
            SwitchRow {
                objectName: "inert-row"
                label: "Cannot act"
            }
            HairlineRow {
                objectName: "row"
                keyboardReach: true
                semanticLabel: "A row"
                tapAction: function () { container.log = container.log.concat(["row"]) }
                menuAction: function () { container.log = container.log.concat(["menu"]) }
            }
            SegmentedGrid {
                objectName: "grid"
                items: [{ value: "a", label: "A" }, { value: "b", label: "B" }]
                selected: "a"
                changeAction: function (v) { container.log = container.log.concat(["segment " + v]) }
            }
        }
    }

    TestCase {
        name: "KitKeys"
        when: windowShown

        // The item's own ring (a switch row's switch has one of its own).
        function ring(item) {
            for (let i = 0; i < item.children.length; ++i) {
                if (item.children[i].objectName === "focus-ring")
                    return item.children[i]
            }
            return null
        }

        function test_everyControlIsATabStopWithItsRing() {
            const c = createTemporaryObject(controls, container)
            c.forceActiveFocus()
            const order = ["plain", "filled", "switch", "switch-row", "row", "segment-0", "segment-1"]
            for (const name of order) {
                keyClick(Qt.Key_Tab)
                const item = findChild(c, name)
                verify(item.activeFocus, name + " is the next Tab stop")
                const r = ring(item)
                verify(r && r.visible, name + " shows its focus ring")
            }
            verify(!findChild(c, "inert").activeFocusOnTab || !findChild(c, "inert").enabled,
                   "a button that cannot act is no Tab stop")
            verify(!findChild(c, "inert-row").enabled, "nor is a switch row that cannot act")
        }

        function test_returnAndEnterPressAsSpaceDoes() {
            const c = createTemporaryObject(controls, container)
            container.log = []
            const plain = findChild(c, "plain")
            plain.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            keyClick(Qt.Key_Enter)
            keyClick(Qt.Key_Space)
            compare(container.log, ["plain", "plain", "plain"],
                    "a focused button takes Return itself: it never reaches the form")
            findChild(c, "row").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            keyClick(Qt.Key_Menu)
            keyClick(Qt.Key_F10, Qt.ShiftModifier)
            compare(container.log.slice(3), ["row", "menu", "menu"])
            findChild(c, "segment-1").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            compare(container.log.slice(6), ["segment b"])
        }

        function test_switchesToggleByKey() {
            const c = createTemporaryObject(controls, container)
            findChild(c, "switch").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            verify(c.switchOn)
            keyClick(Qt.Key_Return)
            verify(!c.switchOn)
            findChild(c, "switch-row").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            verify(c.rowOn)
        }

        // Over an accent fill the ring's accent line would not show: a line
        // in onAccent runs inside it.
        function test_theRingShowsOnAFilledButton() {
            const c = createTemporaryObject(controls, container)
            const filled = findChild(c, "filled")
            filled.forceActiveFocus(Qt.TabFocusReason)
            Harness.waitForFrame(filled)
            const image = grabImage(filled)
            compare(String(image.pixel(3, filled.height / 2)), String(NativeColors.current.onAccent))
        }
    }
}
