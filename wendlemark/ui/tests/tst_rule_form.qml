import QtQuick
import QtTest
import Wendlemark.Harness
import Wendlemark.Kit
import Wendlemark.Screens
import Wendlemark.State

// The filter rule form: first values, the sentence, the conditions and the
// target, refusals, and the date picker's bounds.
Item {
    id: container
    width: 1080
    height: 700

    Component {
        id: formSheet
        FilterRuleFormSheet {}
    }

    TestCase {
        name: "RuleForm"
        when: windowShown

        function init() {
            // Opening the form, its picker included, says nothing in the log.
            failOnWarning(/QQmlContext/)
            Harness.reset()
            container.Metrics.reducedMotion = true
        }

        function cleanup() {
            for (const s of Sheets.openSheets)
                s.close(undefined)
            tryVerify(function () { return Sheets.openSheets.length === 0 })
        }

        function rule(extra) {
            const r = { action: "exclude", pattern: "*.iso", target: "files", enabled: true,
                        minSizeBytes: undefined, maxSizeBytes: undefined,
                        modifiedAfterMs: undefined, modifiedBeforeMs: undefined }
            for (const k in extra || {})
                r[k] = extra[k]
            return r
        }

        // Opens the form on the rule map `edit` (undefined: a new rule);
        // `r.value` fills in when it closes.
        function open(edit) {
            const r = { done: false, value: "unset", form: null }
            const rule = edit === undefined ? undefined : Harness.filterRule(edit)
            Sheets.open(formSheet, { edit: rule }, { context: container, scrimHeight: 126 })
                .then(function (v) { r.done = true; r.value = v })
            const sheet = Sheets.openSheets[Sheets.openSheets.length - 1]
            tryVerify(function () { return sheet.opened })
            r.form = sheet.content
            return r
        }
        function field(r, key) {
            const f = findChild(r.form, key)
            verify(f, key)
            return f
        }
        function save(r) {
            mouseClick(field(r, "rule-save"))
        }
        function saved(r) {
            tryVerify(function () { return r.done }, 1000, "the form closed")
            return r.value
        }
        // Taps the segment `n` of the grid `key`.
        function segment(r, key, n, of) {
            const grid = field(r, key)
            mouseClick(grid, grid.width * (n + 0.5) / of, grid.height / 2)
        }

        function test_aNewRuleStartsEmptyAndNeedsAPattern() {
            const r = open(undefined)
            compare(r.form.title, "New filter rule")
            compare(r.form.action, "exclude")
            compare(r.form.target, "files")
            compare(field(r, "rule-pattern").text, "")
            verify(field(r, "rule-pattern").activeFocus, "the pattern has the focus")
            verify(!field(r, "rule-advanced").value)
            verify(!field(r, "rule-conditions").visible)
            const sentence = field(r, "rule-sentence").text
            verify(sentence.indexOf("Files matching ") === 0, sentence)
            verify(sentence.indexOf(">this pattern<") > 0, sentence)
            verify(sentence.endsWith(" will not sync, in either direction."), sentence)
            save(r)
            compare(field(r, "rule-error").text, "Enter a pattern")
            verify(!r.done)
            // Include and Both change the sentence.
            segment(r, "rule-action", 1, 2)
            segment(r, "rule-target", 2, 3)
            const both = field(r, "rule-sentence").text
            verify(both.indexOf("Files and folders matching ") === 0, both)
            verify(both.endsWith(" will sync, in either direction."), both)
        }

        function test_theMessageStaysWhileTypingAndReturnSaves() {
            const r = open(undefined)
            save(r)
            compare(field(r, "rule-error").text, "Enter a pattern")
            field(r, "rule-pattern").forceActiveFocus()
            keyClick("/")
            compare(field(r, "rule-error").text, "Enter a pattern")
            keyClick(Qt.Key_Return)
            compare(field(r, "rule-error").text, "Enter a pattern")
            field(r, "rule-pattern").text = "[abc"
            keyClick(Qt.Key_Return)
            compare(field(r, "rule-error").text, "Enter a valid safe relative glob pattern.")
            // A valid pattern takes the message away before the next Save.
            field(r, "rule-pattern").text = "  *.tmp "
            compare(field(r, "rule-error").visible, false)
            keyClick(Qt.Key_Return)
            const value = saved(r)
            compare(value.pattern, "*.tmp")
            compare(value.enabled, true)
        }

        // A click outside keeps a rule being written (typed or chosen);
        // untouched, or with the change undone, the form is dismissed.
        function test_aClickOutsideKeepsTheRuleBeingWritten() {
            const plain = open(rule())
            mouseClick(container, 10, 690)
            compare(saved(plain), undefined)

            const r = open(rule())
            segment(r, "rule-action", 1, 2)
            mouseClick(container, 10, 690)
            wait(50)
            verify(!r.done, "a chosen action stays")
            segment(r, "rule-action", 0, 2)
            mouseClick(container, 10, 690)
            compare(saved(r), undefined)

            const typed = open(undefined)
            field(typed, "rule-pattern").forceActiveFocus()
            keyClick("x")
            mouseClick(container, 10, 690)
            wait(50)
            verify(!typed.done, "a typed pattern stays")
            compare(field(typed, "rule-pattern").text, "x")
            keyClick(Qt.Key_Escape)
            compare(saved(typed), undefined)
        }

        function test_aBadSizeIsReportedBeforeTheRange() {
            const r = open(undefined)
            field(r, "rule-pattern").text = "*.iso"
            mouseClick(field(r, "rule-advanced"))
            verify(field(r, "rule-conditions").visible)
            field(r, "rule-min-size").text = "10 MB"
            field(r, "rule-max-size").text = "1 MB"
            save(r)
            compare(field(r, "rule-error").text, "The filter size or date range is invalid")
            field(r, "rule-max-size").text = "10 M"
            save(r)
            compare(field(r, "rule-error").text, "Sizes must look like 500, 10 MB, or 1.5 GiB.")
        }

        function test_foldersHideAndDropTheConditionsAndFilesBringThemBack() {
            const edit = rule({ minSizeBytes: 1048576, modifiedAfterMs: 1709593200000 })
            const r = open(edit)
            compare(r.form.title, "Edit filter rule")
            verify(field(r, "rule-advanced").value)
            compare(field(r, "rule-min-size").text, "1.048576 MB")
            segment(r, "rule-target", 1, 3)
            verify(!field(r, "rule-advanced").value)
            verify(!field(r, "rule-advanced").active, "the switch is disabled")
            verify(!field(r, "rule-conditions").visible)
            compare(field(r, "rule-advanced").help, "Not available for folder rules")
            segment(r, "rule-target", 0, 3)
            verify(field(r, "rule-conditions").visible)
            compare(field(r, "rule-min-size").text, "1.048576 MB")
            segment(r, "rule-target", 1, 3)
            save(r)
            const value = saved(r)
            compare(value.target, "folders")
            compare(value.minSizeBytes, undefined)
            compare(value.modifiedAfterMs, undefined)
        }

        function test_conditionsHiddenByTheSwitchAreKeptShownAgainAndSaved() {
            const r = open(undefined)
            field(r, "rule-pattern").text = "*.iso"
            mouseClick(field(r, "rule-advanced"))
            field(r, "rule-min-size").text = "2kb"
            field(r, "rule-max-size").text = "1 MB"
            r.form.afterMs = FilterRuleForm.localMidnight(2024, 3, 5)
            mouseClick(field(r, "rule-advanced"))
            verify(!field(r, "rule-conditions").visible)
            // Turned on again, the fields show what was typed and picked.
            mouseClick(field(r, "rule-advanced"))
            verify(field(r, "rule-conditions").visible)
            compare(field(r, "rule-min-size").text, "2kb")
            compare(field(r, "rule-max-size").text, "1 MB")
            verify(field(r, "rule-after").label.indexOf("2024-03-05") >= 0)
            mouseClick(field(r, "rule-advanced"))
            verify(!field(r, "rule-advanced").value)
            save(r)
            const value = saved(r)
            compare(value.minSizeBytes, 2000)
            compare(value.maxSizeBytes, 1000000)
            compare(value.modifiedAfterMs, FilterRuleForm.localMidnight(2024, 3, 5))
        }

        function test_aHiddenMalformedSizeStillRefusesTheSave() {
            const r = open(undefined)
            field(r, "rule-pattern").text = "*.iso"
            mouseClick(field(r, "rule-advanced"))
            field(r, "rule-min-size").text = "10 M"
            mouseClick(field(r, "rule-advanced"))
            save(r)
            compare(field(r, "rule-error").text, "Sizes must look like 500, 10 MB, or 1.5 GiB.")
            verify(!r.done)
        }

        function test_anEditKeepsEnabledAndItsSizes() {
            const edit = rule({ enabled: false, minSizeBytes: 1048576, maxSizeBytes: 10000000 })
            const r = open(edit)
            save(r)
            compare(saved(r), edit)
        }

        function test_thePickerStaysWithinItsBounds() {
            const r = open(rule({ modifiedAfterMs: Date.UTC(1980, 5, 1) }))
            const picker = r.form.pickDate(true)
            tryVerify(function () { return picker.opened })
            compare(picker.startMs, FilterRuleForm.firstPickableMs)
            compare(picker.year, 1990)
            compare(picker.month, 0)
            // 1989-12-31 leads the January grid and cannot be picked.
            const before = findChild(picker.contentItem, "picker-day-1989-12-31")
            verify(before)
            verify(!before.enabled)
            mouseClick(findChild(picker.contentItem, "picker-previous-year"))
            compare(picker.year, 1990)
            const day = findChild(picker.contentItem, "picker-day-1990-01-02")
            // The month is laid out at the next frame.
            tryVerify(function () { return day.x > 0 })
            mouseClick(day)
            tryVerify(function () { return !picker.visible })
            compare(r.form.afterMs, FilterRuleForm.localMidnight(1990, 1, 2))
            verify(field(r, "rule-after").label.indexOf("1990-01-02") >= 0)
            // A stored bound inside the range opens on its own month.
            const p2 = r.form.pickDate(false)
            compare(p2.startMs, Harness.nowMs)
            mouseClick(findChild(p2.footer, "picker-cancel"))
            tryVerify(function () { return !p2.visible })
            compare(r.form.beforeMs, undefined)
        }

        // The picker stands out from the dimmed form by an edge of its own,
        // which the dark theme needs most: its surface is the form's.
        function test_thePickerHasAnEdgeInBothThemes_data() {
            return [{ tag: "light", dark: false }, { tag: "dark", dark: true }]
        }

        function test_thePickerHasAnEdgeInBothThemes(data) {
            Harness.setSystemDark(data.dark)
            const r = open(undefined)
            const picker = r.form.pickDate(true)
            tryVerify(function () { return picker.opened })
            const edge = picker.background
            compare(edge.border.width, 1)
            compare(String(edge.border.color), String(NativeColors.current.hairline))
            compare(edge.width, picker.width)
            compare(edge.height, picker.height)
            mouseClick(findChild(picker.footer, "picker-cancel"))
            tryVerify(function () { return !picker.visible })
            Harness.setSystemDark(false)
        }

        function test_markupInThePatternShowsAsTyped() {
            const r = open(undefined)
            field(r, "rule-pattern").text = "<b>x"
            const sentence = field(r, "rule-sentence").text
            verify(sentence.indexOf("&lt;b&gt;x") > 0, sentence)
            verify(sentence.indexOf("<b>x") < 0, sentence)
        }
    }
}
