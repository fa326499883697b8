pragma ComponentBehavior: Bound
import QtQuick
import QtTest
import Wendlemark.Harness
import Wendlemark.Kit

Item {
    id: container
    width: 1100
    height: 700

    readonly property Palette colors: NativeColors.current

    // The desktop pairings table's columns.
    readonly property var pairingColumns: [
        { label: "Pairing", flex: 1.1 }, { label: "Folder", flex: 1.5 },
        { label: "Status", width: 170 }, { label: "Last sync", width: 110 },
        { label: "Files", width: 80, alignEnd: true }, { label: "", width: 96, fixed: true },
    ]

    Component {
        id: table
        Column {
            id: t
            property alias layout: tableLayout
            property alias header: header
            property alias line: line
            TableLayout {
                id: tableLayout
                columns: container.pairingColumns
                width: t.width - 60
            }
            TableHeader {
                id: header
                layout: tableLayout
            }
            TableLine {
                id: line
                layout: tableLayout
                cells: [
                    Text { text: "Photos" }, Text { text: "~/Pictures" }, Text { text: "Idle" },
                    Text { text: "2 min" }, Text { text: "1,204" }, Text { text: "Sync" },
                    Text { objectName: "extra-cell"; text: "beyond the columns" }
                ]
            }
        }
    }
    // A narrow table whose figures are wider than their columns.
    Component {
        id: figureTable
        Column {
            id: ft
            property alias line: figureLine
            property alias layout: figureLayout
            TableLayout {
                id: figureLayout
                columns: [{ label: "Detail", flex: 1 }, { label: "Took", width: 70, alignEnd: true },
                          { label: "Files", width: 30, alignEnd: true }]
                width: ft.width - 60
            }
            TableLine {
                id: figureLine
                layout: figureLayout
                cells: [
                    MonoText { text: "1204 transferred · 12 deleted · and a long failure text" },
                    MonoText { text: "312.4 s"; horizontalAlignment: Text.AlignRight },
                    MonoText { text: "12,408,000,000"; horizontalAlignment: Text.AlignRight }
                ]
            }
        }
    }
    Component {
        id: nativeSwitch
        NativeSwitch {}
    }
    Component {
        id: switchRow
        SwitchRow {
            width: 400
            label: "Advanced"
        }
    }
    Component {
        id: selectField
        SelectField {
            width: 240
            controlKey: "pairing-schedule"
            items: [{ value: 15, text: "Every 15 minutes" }, { value: 60, text: "Hourly" }]
        }
    }
    Component {
        id: textField
        Column {
            property alias first: first
            property alias second: second
            KitTextField { id: first; width: 200 }
            KitTextField { id: second; width: 200 }
        }
    }

    TestCase {
        name: "KitForm"
        when: windowShown

        function init() {
            failOnWarning(/./)
            Harness.reset()
            Harness.setMotion(false)
            Metrics.reducedMotion = false
        }

        function pixel(item, x, y) {
            return Harness.pixel(item, x, y)
        }

        function test_headerAndLineCellsShareTheirX_data() {
            return [{ tag: "1000", width: 1060 }, { tag: "600", width: 660 }, { tag: "400", width: 460 }]
        }

        function test_headerAndLineCellsShareTheirX(data) {
            const t = createTemporaryObject(table, container, { width: data.width })
            const line = t.line
            for (let i = 0; i < 6; ++i) {
                const title = findChild(t.header, "table-title-" + i)
                const cell = line.cells[i]
                const titleX = title.mapToItem(t, 0, 0).x
                const cellX = cell.mapToItem(t, 0, 0).x
                compare(cellX, titleX, "column " + i)
                compare(cell.width, title.width, "column " + i)
                verify(cell.clip)
            }
            compare(line.cells[6].visible, false)
            compare(line.Accessible.ignored, true)
            // The right-aligned title sits at its column's right edge.
            compare(findChild(t.header, "table-title-4").horizontalAlignment, Text.AlignRight)
        }

        // A figure too wide for its shrunken column keeps its leading digits:
        // it takes the gap before its column; one wider still is elided on
        // its left, as a text too long for its column is on its right.
        function test_aFigureIsNeverCutByItsColumn() {
            // 70 and 30 scaled to 45 %: 31.5 and 13.5 wide.
            const t = createTemporaryObject(figureTable, container, { width: 160 })
            Harness.waitForFrame(t)
            const cells = t.line.cells
            const took = cells[1]
            const tookEnd = t.layout.offsets[1] + t.layout.widths[1]
            verify(t.layout.widths[1] < took.implicitWidth, "the column is narrower than the figure")
            verify(!took.truncated, "312.4 s shown whole")
            compare(took.x + took.width, tookEnd)
            verify(took.width >= took.implicitWidth)
            const files = cells[2]
            verify(files.truncated, "a figure wider than its column and the gap is elided")
            compare(files.elide, Text.ElideLeft)
            verify(cells[0].truncated)
            compare(cells[0].elide, Text.ElideRight)
        }

        function test_switchDisabledIsFaintAndInert() {
            const s = createTemporaryObject(nativeSwitch, container, { value: false })
            compare(s.opacity, 0.4)
            compare(s.Accessible.role, Accessible.CheckBox)
            mouseClick(s)
            compare(s.value, false)
            const flips = []
            s.changeAction = function (v) { flips.push(v) }
            compare(s.opacity, 1)
            mouseClick(s)
            compare(flips, [true])
        }

        function test_switchAnimatesUnlessMotionIsReduced() {
            const s = createTemporaryObject(nativeSwitch, container, { value: false })
            const knob = findChild(s, "switch-knob")
            compare(knob.x, 3)
            s.value = true
            wait(90)
            // Ease-out: past half-way at half the time, not yet there.
            verify(knob.x > 12 && knob.x < 21, "knob at " + knob.x)
            tryCompare(knob, "x", 21, 1000)
            Metrics.reducedMotion = true
            s.value = false
            compare(knob.x, 3)
        }

        function test_switchIsDrawnFlushWithItsRightEdge() {
            const s = createTemporaryObject(nativeSwitch, container,
                                            { x: 100, y: 100, value: true, changeAction: function () {} })
            Harness.waitForFrame(s)
            const blank = pixel(container, 1, 1)
            // Drawn at 72 % about (44, 13): x from 12.3 to 44, y from 3.6 to 22.4.
            verify(pixel(s, 43, 13) !== blank, "drawn up to the right edge")
            compare(pixel(s, 45, 13), blank)
            compare(pixel(s, 11, 13), blank)
            compare(pixel(s, 30, 2), blank)
            compare(pixel(s, 30, 24), blank)
        }

        function test_switchRowTogglesOncePerTap() {
            const flips = []
            const r = createTemporaryObject(switchRow, container, { value: false })
            compare(String(findChild(r, "switch-row-label").color), String(colors.inkMuted))
            mouseClick(r)
            r.changeAction = function (v) { flips.push(v) }
            mouseClick(r, 50, r.height / 2)
            const toggle = findChild(r, "switch-row-switch")
            mouseClick(toggle, 30, 13)
            compare(flips, [true, true])
            compare(r.Accessible.role, Accessible.CheckBox)
            compare(r.Accessible.name, "Advanced")
            compare(toggle.Accessible.ignored, true)
        }

        function test_switchRowPadding_data() {
            return [{ tag: "top line", topLine: true, side: 20, ends: 11 },
                    { tag: "plain", topLine: false, side: 0, ends: 8 }]
        }

        function test_switchRowPadding(data) {
            const r = createTemporaryObject(switchRow, container, { topLine: data.topLine })
            compare(r.sidePadding, data.side)
            compare(r.endPadding, data.ends)
            compare(findChild(r, "switch-row-switch").x + 44, 400 - data.side)
        }

        // The twelve languages do not fit: the pop-up shows whole entries
        // and a scroll bar, never an entry cut across; a short list has
        // no bar.
        function test_aLongSelectListShowsWholeEntriesAndScrolls() {
            const items = []
            for (let i = 0; i < 13; ++i)
                items.push({ value: i, text: "Language " + i })
            const f = createTemporaryObject(selectField, container, { items: items })
            mouseClick(f)
            tryCompare(f.popup, "opened", true)
            const list = f.popup.contentItem
            verify(list.contentHeight > list.height)
            compare(list.height % 36, 0)
            const bar = findChild(f.popup.contentItem, "select-scroll-bar")
            verify(bar !== null && bar.visible)
            f.popup.close()
            const few = createTemporaryObject(selectField, container, {})
            mouseClick(few)
            tryCompare(few.popup, "opened", true)
            compare(few.popup.contentItem.height, 2 * 36)
            compare(findChild(few.popup.contentItem, "select-scroll-bar").visible, false)
            few.popup.close()
        }

        function test_selectFieldHintAndPick() {
            const picks = []
            const f = createTemporaryObject(selectField, container, {
                hint: "Choose", changeAction: function (v) { picks.push(v) } })
            compare(f.objectName, "pairing-schedule")
            compare(f.displayText, "Choose")
            compare(String(findChild(f, "select-field-text").color), String(colors.inkMuted))
            f.value = 60
            compare(f.displayText, "Hourly")
            compare(picks, [])
            mouseClick(f)
            tryCompare(f.popup, "opened", true)
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Return)
            compare(picks, [15])
            // The screen has not taken the pick: the field still shows its value.
            compare(f.displayText, "Hourly")
            f.value = 15
            compare(f.displayText, "Every 15 minutes")
            const empty = createTemporaryObject(selectField, container, {})
            compare(empty.displayText, "")
            // A value given with the field shows its item at once.
            const given = createTemporaryObject(selectField, container, { value: 60 })
            compare(given.displayText, "Hourly")
        }

        function test_textFieldBorderFollowsFocus() {
            const c = createTemporaryObject(textField, container)
            const bg = findChild(c.first, "text-field-background")
            compare(bg.border.width, 1)
            compare(String(bg.border.color), String(container.colors.inkFaint))
            c.first.forceActiveFocus()
            compare(bg.border.width, 1.5)
            compare(String(bg.border.color), String(container.colors.accent))
            c.second.forceActiveFocus()
            compare(bg.border.width, 1)
        }
    }
}
