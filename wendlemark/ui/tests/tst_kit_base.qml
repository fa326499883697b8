import QtQuick
import QtQuick.Window
import QtQuick.Controls
import QtTest
import Wendlemark.Harness
import Wendlemark.Kit

Item {
    id: container
    width: 800
    height: 600

    readonly property Palette colors: NativeColors.current

    Window {
        id: probeWindow
        width: 639
        height: 200
        visible: true
        Item {
            id: probe
            readonly property bool compact: Metrics.compact
            readonly property real inset: Metrics.bottomInset
        }
    }

    // Texts of every kind, cut short and whole, one under a sheet's scrim.
    Component {
        id: cutTexts
        Item {
            width: 400
            height: 200
            property alias elided: elidedText
            property alias lines: linesText
            property alias whole: wholeText
            Text {
                id: elidedText
                width: 80
                elide: Text.ElideRight
                text: "/home/mara/Pictures/Photography ⇄ Studio NAS/photos"
            }
            MonoText {
                id: linesText
                y: 40
                width: 120
                wrapMode: Text.Wrap
                maximumLineCount: 1
                text: "Every 30m · next in 12m, and more words after them"
            }
            Text {
                id: wholeText
                y: 80
                text: "Completed"
            }
            // A tap area over a text, as rows have, hides nothing.
            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
            }
        }
    }
    Component {
        id: coveringSheet
        SheetScaffold {
            title: "Over the texts"
        }
    }

    Component {
        id: mono
        MonoText {
            text: "0123456789"
        }
    }
    Component {
        id: eyebrow
        EyebrowText {
            text: "Status"
        }
    }
    Component {
        id: grid
        SegmentedGrid {
            width: 300
            items: [{ value: "a", label: "Alpha" }, { value: "b", label: "Beta" },
                    { value: "c", label: "Gamma", detail: "3" }]
        }
    }
    Component {
        id: tabBar
        AppTabBar {
            width: 390
            items: [{ icon: "sync", label: "Pairings" }, { icon: "person", label: "Accounts" }]
        }
    }
    Component {
        id: blockButton
        BlockButton {
            width: 200
            label: "Apply"
        }
    }
    Component {
        id: headerAction
        HeaderAction {
            iconName: "add"
            label: "New"
        }
    }
    Component {
        id: settingRow
        SettingRow {
            width: 390
            label: "Language"
        }
    }
    Component {
        id: hairlineRow
        HairlineRow {
            width: 400
            minHeight: 50
            Rectangle {
                objectName: "inner"
                width: 10
                height: 10
            }
        }
    }
    Component {
        id: hairlineRowWithButton
        HairlineRow {
            width: 400
            minHeight: 50
            BlockButton {
                objectName: "child-button"
                width: 100
                label: "Inner"
            }
        }
    }
    Component {
        id: screenHeader
        ScreenHeader {
            width: 300
            titleSize: 28
        }
    }
    Component {
        id: desktopHeader
        DesktopHeader {
            width: 800
            title: "Pairings"
        }
    }
    Component {
        id: action
        HeaderAction {
            label: "Action"
            tapAction: function () {}
        }
    }

    TestCase {
        name: "KitBase"
        when: windowShown

        function init() {
            failOnWarning(/./)
            Harness.reset()
            Harness.setMotion(false)
        }

        function pixel(item, x, y) {
            return Harness.pixel(item, x, y)
        }

        function test_compactFollowsTheWindowWidth() {
            const cases = [
                { width: 639, compact: true, inset: 34 },
                { width: 640, compact: false, inset: 12 },
                { width: 1080, compact: false, inset: 12 },
                { width: 390, compact: true, inset: 34 },
            ]
            for (const c of cases) {
                probeWindow.width = c.width
                // The platform reports the new size a moment later.
                tryCompare(probe, "compact", c.compact, 1000, "width " + c.width)
                compare(probe.inset, c.inset, "width " + c.width)
            }
            probe.Metrics.safeBottom = 20
            compare(probe.inset, 20)
            probe.Metrics.safeBottom = 0
            compare(probe.inset, 34)
        }

        function test_textStyles() {
            // A half size is asked for as such (Qt 6.4's FreeType faces then
            // draw it at the nearest whole pixel size).
            const half = createTemporaryObject(mono, container, { size: 12.5 })
            fuzzyCompare(half.font.pointSize, KitLayout.points(12.5), 1e-9)
            verify(half.implicitWidth > createTemporaryObject(mono, container, { size: 12 }).implicitWidth)
            const plain = createTemporaryObject(mono, container, { size: 12 })
            compare(String(plain.color), String(container.colors.inkMuted))
            compare(plain.font.family, "Geist Mono")
            for (const size of [10, 11]) {
                const e = createTemporaryObject(eyebrow, container, { size: size })
                // Qt keeps letter spacing in 1/64 pixel.
                fuzzyCompare(e.font.letterSpacing, 0.08 * size, 1 / 64)
                compare(e.font.capitalization, Font.AllUppercase)
                compare(e.lineHeight, size)
            }
        }

        function test_segmentedGridTaps_data() {
            return [
                { tag: "reselect: selected", reselect: true, tap: 0, changed: [], reselects: 1 },
                { tag: "reselect: other", reselect: true, tap: 1, changed: ["b"], reselects: 0 },
                { tag: "no reselect: selected", reselect: false, tap: 0, changed: ["a"], reselects: 0 },
                { tag: "no reselect: other", reselect: false, tap: 2, changed: ["c"], reselects: 0 },
            ]
        }

        function test_segmentedGridTaps(data) {
            const changed = []
            let reselects = 0
            const props = { selected: "a", changeAction: function (v) { changed.push(v) } }
            if (data.reselect)
                props.reselectAction = function () { ++reselects }
            const g = createTemporaryObject(grid, container, props)
            mouseClick(findChild(g, "segment-" + data.tap))
            compare(changed, data.changed)
            compare(reselects, data.reselects)
        }

        function test_segmentedGridWithoutMatchShowsNoneSelected() {
            const g = createTemporaryObject(grid, container, { selected: "z", background: "#102030" })
            Harness.waitForFrame(g)
            for (let i = 0; i < 3; ++i) {
                const segment = findChild(g, "segment-" + i)
                compare(segment.Accessible.checked, false)
                compare(pixel(segment, segment.width / 2, 3), "#102030")
            }
            const s = createTemporaryObject(grid, container, { selected: "b", y: 100 })
            Harness.waitForFrame(s)
            const selected = findChild(s, "segment-1")
            compare(selected.Accessible.checked, true)
            compare(pixel(selected, 4, 3), String(colors.accentWash))
        }

        function test_tabBarSelection() {
            const taps = []
            const bar = createTemporaryObject(tabBar, container,
                                              { currentIndex: -1, selectAction: function (i) { taps.push(i) } })
            for (let i = 0; i < 2; ++i)
                compare(findChild(bar, "tab-" + i).Accessible.checked, false)
            bar.currentIndex = 1
            compare(findChild(bar, "tab-1").Accessible.checked, true)
            mouseClick(findChild(bar, "tab-1"))
            mouseClick(findChild(bar, "tab-1"))
            mouseClick(findChild(bar, "tab-0"))
            compare(taps, [1, 1, 0])
        }

        function test_blockButtonLooks_data() {
            return [
                { tag: "filled", props: { fill: "#0c7280" }, label: "onAccent", edge: "#0c7280" },
                { tag: "outline", props: {}, label: "ink", edge: "hairline" },
            ]
        }

        function test_blockButtonLooks(data) {
            const props = Object.assign({ tapAction: function () {} }, data.props)
            const b = createTemporaryObject(blockButton, container, props)
            Harness.waitForFrame(b)
            compare(String(findChild(b, "block-button-label").color), String(colors[data.label]))
            const edge = data.edge.startsWith("#") ? data.edge : String(colors[data.edge])
            compare(pixel(b, 0, b.height / 2), edge)
            compare(b.opacity, 1)
        }

        function test_blockButtonWithoutActionIsDisabled() {
            const b = createTemporaryObject(blockButton, container, { controlKey: "apply" })
            compare(b.opacity, 0.5)
            compare(b.enabled, false)
            compare(b.Accessible.role, Accessible.Button)
            compare(b.Accessible.name, "Apply")
            compare(b.objectName, "apply")
            // Inert: a click does nothing (and raises nothing).
            mouseClick(b)
            let taps = 0
            b.tapAction = function () { ++taps }
            mouseClick(b)
            compare(taps, 1)
        }

        function test_headerActionDisabledStaysOpaque() {
            const a = createTemporaryObject(headerAction, container)
            compare(a.opacity, 1)
            compare(a.enabled, false)
            compare(String(findChild(a, "header-action-icon").color), String(container.colors.inkMuted))
            compare(String(findChild(a, "header-action-label").color), String(container.colors.inkSecondary))
            a.tapAction = function () {}
            compare(String(findChild(a, "header-action-icon").color), String(container.colors.accent))
            compare(String(findChild(a, "header-action-label").color), String(container.colors.ink))
            compare(a.height, 44)
        }

        function test_settingRowAccessibility_data() {
            return [
                { tag: "value, action", value: "English", tap: true, name: "Language: English", role: Accessible.Button },
                { tag: "no value, action", value: "", tap: true, name: "Language", role: Accessible.Button },
                { tag: "value, no action", value: "English", tap: false, name: "Language: English", role: Accessible.StaticText },
            ]
        }

        function test_settingRowAccessibility(data) {
            let taps = 0
            const props = { value: data.value }
            if (data.tap)
                props.tapAction = function () { ++taps }
            const r = createTemporaryObject(settingRow, container, props)
            compare(r.Accessible.name, data.name)
            compare(r.Accessible.role, data.role)
            mouseClick(r)
            compare(taps, data.tap ? 1 : 0)
        }

        function test_hairlineRowHoverOnlyWithAction() {
            const plain = createTemporaryObject(hairlineRow, container)
            mouseMove(plain, 200, 25)
            compare(plain.hovered, false)
            compare(plain.Accessible.ignored, true)
            mouseMove(container, 790, 590)
            let taps = 0
            const live = createTemporaryObject(hairlineRow, container,
                                               { y: 100, tapAction: function () { ++taps }, semanticLabel: "Row" })
            mouseMove(live, 200, 25)
            tryCompare(live, "hovered", true)
            compare(live.Accessible.role, Accessible.Button)
            mouseClick(live, 200, 25)
            compare(taps, 1)
            mouseMove(container, 790, 590)
            tryCompare(live, "hovered", false)
        }

        function test_hairlineRowLeavesAChildButtonsClickToIt() {
            let rowTaps = 0
            let buttonTaps = 0
            const row = createTemporaryObject(hairlineRowWithButton, container,
                                              { tapAction: function () { ++rowTaps } })
            const button = findChild(row, "child-button")
            button.tapAction = function () { ++buttonTaps }
            mouseClick(button)
            compare(buttonTaps, 1)
            compare(rowTaps, 0)
            mouseClick(row, 300, 25)
            compare(rowTaps, 1)
        }

        function test_screenHeaderCutsTheTitleAfterTwoLines() {
            const h = createTemporaryObject(screenHeader, container, {
                title: "A title far too long to fit on two lines of a narrow compact screen header" })
            const title = findChild(h, "screen-header-title")
            compare(title.lineCount, 2)
            verify(title.truncated)
        }

        function test_desktopHeaderWarningNeedsASubtitle() {
            const h = createTemporaryObject(desktopHeader, container, { warningText: "Paused" })
            compare(findChild(h, "desktop-header-subtitle").visible, false)
            h.subtitle = "3 pairings"
            const line = findChild(h, "desktop-header-subtitle")
            verify(line.visible)
            verify(line.text.startsWith("3 pairings · <font color=\"" + container.colors.warning + "\">Paused"))
        }

        function test_desktopHeaderSubtitleShowsMarkupAsTyped() {
            const h = createTemporaryObject(desktopHeader, container, { subtitle: "a <b>&amp; c" })
            const line = findChild(h, "desktop-header-subtitle")
            // Alone, the line is plain text; beside a warning, its characters are escaped.
            compare(line.textFormat, Text.PlainText)
            compare(line.text, "a <b>&amp; c")
            h.warningText = "<i>Paused</i>"
            compare(line.textFormat, Text.StyledText)
            verify(line.text.startsWith("a &lt;b&gt;&amp;amp; c · <font"))
            verify(line.text.endsWith("&lt;i&gt;Paused&lt;/i&gt;</font>"))
        }

        function test_desktopHeaderWrapsActionsRightAligned() {
            const actions = []
            for (let i = 0; i < 3; ++i)
                actions.push(createTemporaryObject(action, container, { label: "Action number " + i }))
            const h = createTemporaryObject(desktopHeader, container, { width: 600 })
            h.actions = actions
            const w = actions[0].implicitWidth
            // 60 % of 540 is 324: two fit on a line only when 2w + 10 ≤ 324.
            verify(2 * w + 10 > 324 || 3 * w + 20 > 324)
            const box = findChild(h, "desktop-header-actions")
            compare(box.x + box.width, 600 - 30)
            const perLine = Math.max(1, Math.floor((324 + 10) / (w + 10)))
            for (let i = 0; i < 3; ++i) {
                compare(actions[i].parent, box)
                compare(actions[i].y, Math.floor(i / perLine) * 54, "action " + i)
            }
            // Each line ends at the box's right edge.
            const last = actions[2]
            compare(last.x + last.width, box.width)
        }

        // Every text cut short reads whole in a tool tip while the pointer
        // rests on it: elided or cut after its last line, under a tap area
        // too; a text shown whole gets none, nor one hidden by a sheet.
        function test_aCutTextReadsWholeInAToolTip() {
            const texts = createTemporaryObject(cutTexts, container)
            Harness.waitForFrame(texts)
            for (const cut of [texts.elided, texts.lines]) {
                verify(cut.truncated, cut.text)
                mouseMove(cut, 10, cut.height / 2)
                tryVerify(function () { return cut.ToolTip.visible }, 3000, cut.text)
                compare(cut.ToolTip.text, cut.text)
            }
            mouseMove(texts.whole, 10, texts.whole.height / 2)
            tryVerify(function () { return !texts.lines.ToolTip.visible })
            wait(700)
            verify(!texts.whole.ToolTip.visible)
            // Under the scrim of an open sheet the page's texts show nothing.
            container.Metrics.reducedMotion = true
            Sheets.open(coveringSheet, {}, { context: container })
            const sheet = Sheets.openSheets[Sheets.openSheets.length - 1]
            tryVerify(function () { return sheet.opened })
            mouseMove(texts.elided, 10, texts.elided.height / 2)
            wait(700)
            verify(!texts.elided.ToolTip.visible)
            sheet.close(undefined)
            tryVerify(function () { return Sheets.openSheets.length === 0 })
            container.Metrics.reducedMotion = false
        }
    }
}
