import QtQuick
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
        property Item manager: null
        property QtObject store: null

        function rule(pattern, extra) {
            const r = { action: "exclude", pattern: pattern, target: "files", enabled: true }
            for (const k in extra || {})
                r[k] = extra[k]
            return r
        }
        function fill(rules) {
            const result = store.replace(rules.map(function (r, i) {
                return { id: "r" + i, pairingId: pairingId, position: i, rule: r }
            }))
            verify(result.ok, result.error)
            writes.clear()
        }

        function init() {
            Harness.reset()
            Harness.loadDemo()
            container.Metrics.reducedMotion = true
            store = FilterRules.of(pairingId)
            writes.target = store
            fill([rule("A"), rule("B"), rule("C")])
            manager = createTemporaryObject(managerComponent, container, { pairingId: pairingId })
            verify(manager.rules === store)
            waitForRendering(manager)
        }

        function cleanup() {
            for (const s of Sheets.openSheets)
                s.close(undefined)
            tryVerify(function () { return Sheets.openSheets.length === 0 })
        }

        function row(id) {
            const r = manager.findRow(id)
            verify(r, "row " + id)
            return r
        }

        function ids() {
            return store.rules.map(function (r) { return r.id }).join(",")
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
            compare(store.rules.map(function (r) { return r.position }), [0, 1, 2])
            // The view shows the stored order: numbers follow the new places.
            tryCompare(row("r0"), "index", 2)
            writes.clear()
            holdAndDrag(row("r1"), row("r1"))
            compare(writes.count, 0)
            compare(ids(), "r1,r2,r0")
        }

        function test_swipeDeletesAtOnceOrSpringsBack() {
            const r = row("r1")
            const y = r.mapToItem(container, 0, r.height / 2).y
            // A short swipe springs back.
            mousePress(container, 800, y)
            for (let x = 780; x >= 600; x -= 30)
                mouseMove(container, x, y, -1, Qt.LeftButton)
            mouseRelease(container, 600, y)
            compare(writes.count, 0)
            tryCompare(r, "swipeOffset", 0)
            // Past 40 % of the width it deletes, without confirmation.
            mousePress(container, 900, y)
            for (let x = 870; x >= 300; x -= 30)
                mouseMove(container, x, y, -1, Qt.LeftButton)
            mouseRelease(container, 300, y)
            compare(writes.count, 1)
            compare(store.rules.map(function (x) { return x.id + "@" + x.position }),
                    ["r0@0", "r2@1"])
            compare(Sheets.openSheets.length, 0)
        }

        function test_aToggleWritesTheListAndKeepsItsDelegate() {
            const before = row("r1")
            const toggle = findChild(before, "rule-toggle-r1")
            verify(toggle)
            mouseClick(toggle)
            compare(writes.count, 1)
            const written = store.rules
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
            const written = store.rules
            compare(written.length, 6)
            compare(written.slice(3).map(function (x) { return x.rule.pattern }),
                    [".DS_Store", "Thumbs.db", "desktop.ini"])
            compare(written.slice(3).map(function (x) { return x.position }), [3, 4, 5])
            verify(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/.test(written[3].id))
        }

        function test_aTapEditsTheRuleInPlace() {
            const r = row("r1")
            mouseClick(r, 300, r.height / 2)
            tryVerify(function () { return Sheets.openSheets.length === 1 && Sheets.openSheets[0].opened })
            const form = Sheets.openSheets[0].content
            compare(findChild(form, "rule-pattern").text, "B")
            findChild(form, "rule-pattern").text = "B2"
            mouseClick(findChild(form, "rule-save"))
            tryCompare(writes, "count", 1)
            compare(store.rules.map(function (x) { return x.id + ":" + x.rule.pattern }),
                    ["r0:A", "r1:B2", "r2:C"])
        }

        function test_anEditLandsOnItsRuleEvenIfTheListMovedMeanwhile() {
            const r = row("r1")
            mouseClick(r, 300, r.height / 2)
            tryVerify(function () { return Sheets.openSheets.length === 1 && Sheets.openSheets[0].opened })
            const form = Sheets.openSheets[0].content
            // Elsewhere, r0 goes while the form is open.
            verify(store.replace(store.rules.slice(1)).ok)
            writes.clear()
            findChild(form, "rule-pattern").text = "B2"
            mouseClick(findChild(form, "rule-save"))
            tryCompare(writes, "count", 1)
            compare(store.rules.map(function (x) { return x.id + ":" + x.rule.pattern }),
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
            const shown = store.rules
            // A list the notifier refuses: one id twice.
            manager._replace({ ok: true, value: shown.map(function (r) {
                return { id: "r0", pairingId: r.pairingId, position: r.position, rule: r.rule } }) })
            manager.messenger = real
            compare(writes.count, 0)
            compare(store.rules, shown)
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
