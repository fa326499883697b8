import QtQuick
import QtQuick.Window
import QtTest
import Wendlemark.Harness
import Wendlemark.Kit
import Wendlemark.Screens
import Wendlemark.State

// The filter manager: its gestures, what each writes, and its texts.
Item {
    id: container
    width: 1080
    height: 700

    Component {
        id: managerComponent
        FilterManagerScreen {
            anchors.fill: parent
        }
    }

    // What the screen writes: every stored change re-reads the list.
    SignalSpy {
        id: writes
        signalName: "rulesChanged"
    }

    TestCase {
        name: "FilterManager"
        when: windowShown

        // The demo's idle pairing, its rules replaced by `rules` (ids r0, r1, …).
        readonly property string pairingId: "photos"
        property FilterManagerScreen manager: null
        property PairingObject store: null

        function rule(pattern, extra) {
            const r = { action: "exclude", pattern: pattern, target: "files", enabled: true }
            for (const k in extra || {})
                r[k] = extra[k]
            return r
        }
        function fill(rules) {
            const result = store.replaceRules(rules.map(function (r, i) {
                return { id: "r" + i, pairingId: pairingId, position: i, rule: r }
            }))
            // The tools cannot see the keys of a result map.
            verify(result.ok, result.error) // qmllint disable type
            writes.clear()
        }

        function init() {
            Harness.reset()
            Harness.loadDemo()
            container.Metrics.reducedMotion = true
            store = Pairings.of(pairingId)
            writes.target = store
            fill([rule("A"), rule("B"), rule("C")])
            manager = createTemporaryObject(managerComponent, container, { pairingId: pairingId })
            verify(manager.stored === store)
            Harness.waitForFrame(manager)
        }

        function cleanup() {
            for (const s of Sheets.openSheets)
                s.close(undefined)
            tryVerify(function () { return Sheets.openSheets.length === 0 })
            container.Window.window.width = 1080
            container.width = 1080
            tryVerify(function () { return !container.Metrics.compact })
        }

        // The window narrowed to the compact (touch) layout.
        function onPhone() {
            container.Window.window.width = 390
            container.width = 390
            tryVerify(function () { return manager.Metrics.compact })
            Harness.waitForFrame(manager)
        }

        function topSheet() {
            tryVerify(function () { return Sheets.openSheets.length === 1 && Sheets.openSheets[0].opened },
                      1000, "one sheet open")
            return Sheets.openSheets[0]
        }

        function focusItem() {
            return container.Window.window.activeFocusItem
        }

        function row(id) {
            const r = manager.findRow(id)
            verify(r, "row " + id)
            return r
        }

        // The stored records as maps ({id, pairingId, position, rule}).
        function records() {
            return Harness.filterRuleMaps(store.rules)
        }

        function ids() {
            return records().map(function (r) { return r.id }).join(",")
        }

        // Press and hold on `from`, drag to the middle of `to`'s row, drop.
        function holdAndDrag(from, toRow) {
            const start = from.mapToItem(container, 200, from.height / 2)
            mousePress(container, start.x, start.y)
            wait(650)
            const end = toRow.mapToItem(container, 200, toRow.height / 2)
            const steps = 8
            for (let i = 1; i <= steps; ++i)
                mouseMove(container, start.x, start.y + (end.y - start.y) * i / steps, -1, Qt.LeftButton)
            mouseRelease(container, start.x, end.y)
        }

        function test_dragReordersAndADropInPlaceWritesNothing() {
            holdAndDrag(row("r0"), row("r2"))
            compare(writes.count, 1)
            compare(ids(), "r1,r2,r0")
            compare(records().map(function (r) { return r.position }), [0, 1, 2])
            // The view shows the stored order: numbers follow the new places.
            tryCompare(row("r0"), "index", 2)
            writes.clear()
            holdAndDrag(row("r1"), row("r1"))
            compare(writes.count, 0)
            compare(ids(), "r1,r2,r0")
        }

        // Drags across the row `r` of the window item `at` from x0 to x1,
        // `pause` ms between moves of 30.
        function drag(at, r, x0, x1, pause) {
            const y = r.mapToItem(at, 0, r.height / 2).y
            mousePress(at, x0, y)
            for (let x = x0 - 30; x >= x1; x -= 30) {
                mouseMove(at, x, y, -1, Qt.LeftButton)
                if (pause)
                    wait(pause)
            }
            mouseRelease(at, x1, y)
        }

        // Compact (touch): a short swipe springs back; one past 40 % of the
        // width asks first, keeps the row out while asking, springs back when
        // the rule is kept, and deletes only when the user confirms.
        function test_aCompactSwipeAsksBeforeDeleting() {
            onPhone()
            const r = row("r1")
            drag(container, r, 300, 210, 0)
            compare(writes.count, 0)
            tryCompare(r, "swipeOffset", 0)
            compare(Sheets.openSheets.length, 0)

            drag(container, r, 300, 30, 0)
            const ask = topSheet()
            compare(ask.content.objectName, "confirmDeleteSheet")
            compare(findChild(ask.content, "sheetTitle").text, "Delete this rule?")
            compare(findChild(ask.content, "confirmDeleteBody").text,
                    "Exclude files matching B. From the next sync, the other rules decide what syncs.")
            verify(r.swipeOffset < -0.4 * r.width, "the row stays out while asking")
            compare(writes.count, 0)
            mouseClick(findChild(ask.content, "confirm-cancel"))
            tryVerify(function () { return Sheets.openSheets.length === 0 })
            tryCompare(r, "swipeOffset", 0)
            compare(writes.count, 0)
            compare(ids(), "r0,r1,r2")

            drag(container, r, 300, 30, 0)
            mouseClick(findChild(topSheet().content, "confirm-delete"))
            tryCompare(writes, "count", 1)
            compare(records().map(function (x) { return x.id + "@" + x.position }),
                    ["r0@0", "r2@1"])
        }

        // Desktop: a drag of the mouse sideways, quick or slow, deletes
        // nothing, asks nothing and moves nothing.
        function test_aMouseDragOnTheDesktopNeverDeletes_data() {
            return [{ tag: "quick", pause: 0 }, { tag: "slow", pause: 40 }]
        }
        function test_aMouseDragOnTheDesktopNeverDeletes(data) {
            const r = row("r1")
            drag(container, r, 900, 120, data.pause)
            wait(50)
            compare(r.swipeOffset, 0)
            compare(Sheets.openSheets.length, 0)
            compare(writes.count, 0)
            compare(ids(), "r0,r1,r2")
        }

        // Desktop: a click selects, a double-click edits; the keyboard
        // reaches the rows by Tab, moves by the arrows and edits by Return;
        // the focus comes back to the row when the form closes.
        function test_desktopRowsTakeTheFocusAndEditByDoubleClickOrReturn() {
            const add = findChild(manager, "add-rule")
            add.forceActiveFocus(Qt.TabFocusReason)
            let tabs = 0
            while (!row("r0").focused && tabs++ < 6)
                keyClick(Qt.Key_Tab)
            verify(row("r0").focused, "Tab reaches the first rule")
            verify(row("r0").keyboardFocus)
            verify(findChild(row("r0"), "rule-focus").visible)
            keyClick(Qt.Key_Down)
            verify(row("r1").focused)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            verify(row("r2").focused, "the last row keeps it")
            keyClick(Qt.Key_Up)
            verify(row("r1").focused)
            keyClick(Qt.Key_Return)
            const form = topSheet()
            compare(findChild(form.content, "rule-pattern").text, "B")
            keyClick(Qt.Key_Escape)
            tryVerify(function () { return Sheets.openSheets.length === 0 })
            verify(row("r1").focused, "the focus is back on the row")
            compare(writes.count, 0)

            // The pointer: one click selects and opens nothing.
            const r2 = row("r2")
            mouseClick(r2, 300, r2.height / 2)
            wait(50)
            verify(r2.focused)
            verify(!r2.keyboardFocus)
            compare(Sheets.openSheets.length, 0)
            mouseDoubleClickSequence(r2, 300, r2.height / 2)
            compare(findChild(topSheet().content, "rule-pattern").text, "C")
        }

        // Space switches the focused rule, as its switch does.
        function test_spaceSwitchesTheFocusedRule() {
            row("r1").takeFocus(true)
            keyClick(Qt.Key_Space)
            compare(writes.count, 1)
            compare(records().map(function (x) { return x.rule.enabled }), [true, false, true])
            verify(row("r1").focused)
        }

        // Every way to delete on the desktop asks first; kept, the rule and
        // the focus stay; confirmed, the rule goes and the focus goes to the
        // row that takes its place.
        function test_desktopDeletionsAreConfirmed_data() {
            return [
                { tag: "Delete key", how: "delete" },
                { tag: "Backspace key", how: "backspace" },
                { tag: "menu key, then Delete", how: "menukey" },
                { tag: "Shift+F10, then Delete", how: "shiftf10" },
                { tag: "right-click, then Delete", how: "rightclick" },
            ]
        }
        function test_desktopDeletionsAreConfirmed(data) {
            const ask = function () {
                const r = row("r1")
                if (data.how === "rightclick") {
                    mouseClick(r, 300, r.height / 2, Qt.RightButton)
                } else {
                    r.takeFocus(true)
                    if (data.how === "delete")
                        keyClick(Qt.Key_Delete)
                    else if (data.how === "backspace")
                        keyClick(Qt.Key_Backspace)
                    else if (data.how === "menukey")
                        keyClick(Qt.Key_Menu)
                    else
                        keyClick(Qt.Key_F10, Qt.ShiftModifier)
                }
                if (data.how === "menukey" || data.how === "shiftf10" || data.how === "rightclick") {
                    const menu = findChild(manager, "rule-menu")
                    tryVerify(function () { return menu.opened })
                    compare(findChild(menu.contentItem, "edit").text, "Edit")
                    const del = findChild(menu.contentItem, "delete")
                    compare(del.text, "Delete")
                    if (data.how === "rightclick")
                        mouseClick(del)
                    else {
                        keyClick(Qt.Key_Down)
                        keyClick(Qt.Key_Down)
                        verify(del.highlighted, "the arrows reach Delete")
                        keyClick(Qt.Key_Return)
                    }
                }
                const sheet = topSheet()
                compare(sheet.content.objectName, "confirmDeleteSheet")
                compare(findChild(sheet.content, "confirm-delete").label, "Delete rule")
                return sheet
            }
            mouseClick(findChild(ask().content, "confirm-cancel"))
            tryVerify(function () { return Sheets.openSheets.length === 0 })
            compare(writes.count, 0)
            verify(row("r1").focused, "the kept rule keeps the focus")

            mouseClick(findChild(ask().content, "confirm-delete"))
            tryCompare(writes, "count", 1)
            compare(ids(), "r0,r2")
            tryVerify(function () { return row("r2").focused }, 1000, "the next rule has the focus")
        }

        // The row's menu edits too; closed without a choice it does nothing
        // and gives the focus back.
        function test_theRowMenuEditsOrDoesNothing() {
            const r = row("r0")
            mouseClick(r, 300, r.height / 2, Qt.RightButton)
            const menu = findChild(manager, "rule-menu")
            tryVerify(function () { return menu.opened })
            keyClick(Qt.Key_Escape)
            tryVerify(function () { return !menu.visible })
            verify(r.focused)
            compare(Sheets.openSheets.length, 0)
            mouseClick(r, 300, r.height / 2, Qt.RightButton)
            tryVerify(function () { return menu.opened })
            mouseClick(findChild(menu.contentItem, "edit"))
            compare(findChild(topSheet().content, "rule-pattern").text, "A")
            compare(writes.count, 0)
        }

        // The help says what the pointer and the keys do on a desktop, and
        // keeps its taps and swipes on a touch layout.
        function test_theHelpFollowsTheLayout() {
            const help = function () {
                findChild(manager, "filter-rules").positionViewAtEnd()
                tryVerify(function () { return findChild(manager, "filter-help") !== null })
                return findChild(manager, "filter-help").text
            }
            compare(help(), "Hold a rule and drag to reorder it. Double-click or press Enter to edit it. "
                    + "Right-click for Edit and Delete, or press Delete to delete it.")
            onPhone()
            compare(help(), "Drag a rule to reorder it. Tap a rule to edit its pattern or add a size "
                    + "and date condition. Swipe a rule to delete it.")
        }

        function test_aToggleWritesTheListAndKeepsItsDelegate() {
            const before = row("r1")
            const toggle = findChild(before, "rule-toggle-r1")
            verify(toggle)
            mouseClick(toggle)
            compare(writes.count, 1)
            const written = records()
            compare(written.map(function (x) { return x.rule.enabled }), [true, false, true])
            compare(written[1].rule.pattern, "B")
            verify(manager.findRow("r1") === before, "the same delegate")
            compare(findChild(before, "rule-status").text, "Disabled")
            compare(String(findChild(before, "rule-line").color), String(NativeColors.current.inkMuted))
            compare(Sheets.openSheets.length, 0)
        }

        function test_cancelledFormOrPresetsWriteNothing() {
            mouseClick(findChild(manager, "add-rule"))
            tryVerify(function () { return Sheets.openSheets.length === 1 })
            const form = Sheets.openSheets[0]
            tryVerify(function () { return form.opened })
            mouseClick(findChild(form.content, "rule-cancel"))
            tryVerify(function () { return Sheets.openSheets.length === 0 })

            mouseClick(findChild(manager, "rule-presets"))
            tryVerify(function () { return Sheets.openSheets.length === 1 })
            const presets = Sheets.openSheets[0]
            tryVerify(function () { return presets.opened })
            mouseClick(findChild(presets.content, "presets-cancel"))
            tryVerify(function () { return Sheets.openSheets.length === 0 })
            wait(20)
            compare(writes.count, 0)
            compare(ids(), "r0,r1,r2")
        }

        function test_aPresetAppendsItsRulesUnderNewIds() {
            mouseClick(findChild(manager, "rule-presets"))
            tryVerify(function () { return Sheets.openSheets.length === 1 && Sheets.openSheets[0].opened })
            const preset = findChild(Sheets.openSheets[0].content, "preset-System files")
            verify(preset)
            mouseClick(preset)
            tryCompare(writes, "count", 1)
            const written = records()
            compare(written.length, 6)
            compare(written.slice(3).map(function (x) { return x.rule.pattern }),
                    [".DS_Store", "Thumbs.db", "desktop.ini"])
            compare(written.slice(3).map(function (x) { return x.position }), [3, 4, 5])
            verify(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/.test(written[3].id))
        }

        function test_aTapEditsTheRuleInPlace() {
            onPhone()
            const r = row("r1")
            mouseClick(r, 200, r.height / 2)
            tryVerify(function () { return Sheets.openSheets.length === 1 && Sheets.openSheets[0].opened })
            const form = Sheets.openSheets[0].content
            compare(findChild(form, "rule-pattern").text, "B")
            findChild(form, "rule-pattern").text = "B2"
            mouseClick(findChild(form, "rule-save"))
            tryCompare(writes, "count", 1)
            compare(records().map(function (x) { return x.id + ":" + x.rule.pattern }),
                    ["r0:A", "r1:B2", "r2:C"])
        }

        function test_anEditLandsOnItsRuleEvenIfTheListMovedMeanwhile() {
            const r = row("r1")
            mouseDoubleClickSequence(r, 300, r.height / 2)
            tryVerify(function () { return Sheets.openSheets.length === 1 && Sheets.openSheets[0].opened })
            const form = Sheets.openSheets[0].content
            // Elsewhere, r0 goes while the form is open.
            // The tools cannot see the keys of a result map.
            verify(store.replaceRules(records().slice(1)).ok) // qmllint disable type
            writes.clear()
            findChild(form, "rule-pattern").text = "B2"
            mouseClick(findChild(form, "rule-save"))
            tryCompare(writes, "count", 1)
            compare(records().map(function (x) { return x.id + ":" + x.rule.pattern }),
                    ["r1:B2", "r2:C"])
        }

        function test_statusLines() {
            fill([rule("*.psd", { minSizeBytes: 500, maxSizeBytes: 10000000 }),
                        rule("*.mov", { modifiedAfterMs: 1709593200000 })])
            compare(findChild(row("r0"), "rule-status").text, "Active · min 500 · max 10.0 MB")
            compare(findChild(row("r0"), "rule-line").text.indexOf("10.0"), -1)
            compare(findChild(row("r1"), "rule-status").text, "Active · modified after")
        }

        function test_summaryInJapanese() {
            Harness.setLanguage("ja")
            compare(findChild(manager, "filter-summary").text, "3件のルール · 最初に一致したルールを適用")
            Harness.setLanguage("en")
            compare(findChild(manager, "filter-summary").text, "3 RULES · FIRST MATCH WINS")
        }

        function test_aLongPatternStaysInTwoLines() {
            let pattern = ""
            for (let i = 0; i < 30; ++i)
                pattern += "folder-" + i + "/"
            pattern = (pattern + "x".repeat(300)).slice(0, 300)
            fill([rule(pattern), rule("*.tmp")])
            const line = findChild(row("r0"), "rule-line")
            tryVerify(function () { return line.lineCount > 0 })
            // Rich text counts no lines of its own: two lines are twice the
            // height of a one-line rule.
            const oneLine = findChild(row("r1"), "rule-line")
            tryVerify(function () { return line.implicitHeight > oneLine.implicitHeight * 1.5 })
            verify(line.implicitHeight < oneLine.implicitHeight * 2.5, line.implicitHeight)
            verify(line.text.indexOf("\u2026") > 0)
        }

        function test_aRefusedWriteShowsWhatIsStored() {
            const said = []
            const real = manager.messenger
            manager.messenger = { show: function (text) { said.push(text) } }
            const shown = records()
            // A list the notifier refuses: one id twice.
            manager._replace({ ok: true, value: shown.map(function (r) {
                return { id: "r0", pairingId: r.pairingId, position: r.position, rule: r.rule } }) })
            manager.messenger = real
            compare(writes.count, 0)
            compare(records(), shown)
            compare(row("r1").index, 1)
            compare(said, ["Save failed: Invalid argument(s): Filter rule IDs and pairing references must be valid"])
        }

        function test_noRulesShowsOnlyTheMessage() {
            fill([])
            verify(findChild(manager, "no-filters").visible)
            verify(!findChild(manager, "filter-rules").visible)
        }
    }
}
