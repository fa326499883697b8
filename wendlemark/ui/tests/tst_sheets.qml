import QtQuick
import QtQuick.Controls
import QtQuick.Window
import QtTest
import Wendlemark.Harness
import Wendlemark.Kit
import Wendlemark.Screens

Item {
    id: container
    width: 1080
    height: 700

    readonly property Palette colors: NativeColors.current

    Window {
        id: phone
        width: 390
        height: 844
        visible: true
        Item {
            id: phoneItem
            anchors.fill: parent
        }
    }

    Button {
        id: opener
        objectName: "opener"
        text: "Open"
    }

    Component {
        id: plainSheet
        SheetScaffold {
            title: "Plain"
            actions: [{ label: "Cancel", key: "cancel", onPressed: function () { sheet.close(false) } },
                      { label: "Apply", key: "apply", style: SheetActionStyle.filled,
                        onPressed: function () { sheet.close(true) } }]
        }
    }
    // A form: a field, Cancel and a filled Save that may be disabled.
    Component {
        id: formSheet
        SheetScaffold {
            id: formScaffold
            property bool saveEnabled: true
            title: "Form"
            submitsOnEnter: true
            actions: [{ label: "Cancel", key: "cancel", onPressed: function () { sheet.close("cancel") } },
                      { label: "Save", key: "save", style: SheetActionStyle.filled,
                        onPressed: saveEnabled ? function () { sheet.close("save") } : null }]
            SheetSection {
                KitTextField { controlKey: "field" }
            }
        }
    }
    Component {
        id: footerSheet
        SheetScaffold {
            title: "Footer"
        }
    }
    Component {
        id: rowsSheet
        SheetScaffold {
            title: "Rows"
            SheetSection {
                title: "Section"
                Repeater {
                    model: 40
                    Text { required property int index; text: "Row " + index; height: 30 }
                }
            }
        }
    }

    SnackBars {
        id: snacks
    }

    // A window of its own, to be resized while a sheet is open.
    Component {
        id: resizedWindow
        Window {
            property alias page: pageItem
            visible: true
            Item {
                id: pageItem
                anchors.fill: parent
            }
        }
    }

    Component {
        id: rootApp
        WendlemarkApp {
            anchors.fill: parent
        }
    }

    Component {
        id: rowMenu
        RowMenu {
            x: 600
            y: 100
        }
    }

    TestCase {
        name: "Sheets"
        when: windowShown

        function init() {
            failOnWarning(/./)
            Harness.reset()
            container.Metrics.reducedMotion = true
            Messenger.host = snacks
        }

        function cleanup() {
            for (const s of Sheets.openSheets)
                s.close(undefined)
            tryVerify(function () { return Sheets.openSheets.length === 0 })
            container.Metrics.reducedMotion = false
            snacks.duration = 4000
            while (snacks.current !== "")
                snacks.next()
        }

        // Opens a sheet; the returned record fills in when the promise settles.
        function open(component, props, options) {
            const r = { done: false, value: "unset", sheet: null }
            Sheets.open(component, props || {}, Object.assign({ context: container }, options || {}))
                .then(function (v) { r.done = true; r.value = v })
            r.sheet = Sheets.openSheets[Sheets.openSheets.length - 1]
            verify(r.sheet, "a sheet opened")
            tryVerify(function () { return r.sheet.opened }, 1000, "the sheet is open")
            return r
        }

        function settled(r, expected) {
            tryVerify(function () { return r.done }, 1000, "the promise settled")
            compare(r.value, expected)
        }

        function test_scrimTapAndEscape_data() {
            return [
                { tag: "dismissible scrim", dismissible: true, key: false, closes: true },
                { tag: "dismissible escape", dismissible: true, key: true, closes: true },
                { tag: "answer required, scrim", dismissible: false, key: false, closes: false },
                { tag: "answer required, escape", dismissible: false, key: true, closes: false },
            ]
        }

        function test_scrimTapAndEscape(data) {
            const r = open(plainSheet, {}, { dismissible: data.dismissible })
            if (data.key)
                keyClick(Qt.Key_Escape)
            else
                mouseClick(container, 10, 690)
            if (data.closes) {
                settled(r, undefined)
            } else {
                wait(50)
                verify(r.sheet.opened)
                verify(!r.done)
                mouseClick(findChild(r.sheet.content, "apply"))
                settled(r, true)
            }
        }

        function test_closeWithAValue() {
            const r = open(plainSheet)
            r.sheet.content.sheet.close(true)
            settled(r, true)
            const s = open(plainSheet)
            mouseClick(findChild(s.sheet.content, "cancel"))
            settled(s, false)
        }

        function test_reducedMotionShowsTheSheetAtOnce() {
            Sheets.open(plainSheet, {}, { context: container })
            const sheet = Sheets.openSheets[0]
            compare(sheet.opacity, 1)
            compare(sheet.y, 54)
        }

        function test_animatedSheetSlidesDownIntoPlace() {
            container.Metrics.reducedMotion = false
            Sheets.open(plainSheet, {}, { context: container })
            const sheet = Sheets.openSheets[0]
            verify(sheet.opacity < 1)
            verify(sheet.y < 54)
            tryCompare(sheet, "opacity", 1, 1000)
            tryCompare(sheet, "y", 54, 1000)
        }

        function test_desktopPanelFrame() {
            const r = open(rowsSheet, {}, { edgeColor: container.colors.warningEdge })
            compare(r.sheet.x, 305)
            compare(r.sheet.y, 54)
            compare(r.sheet.width, 470)
            // 40 rows need more than the 700-high window leaves: the panel
            // stops at 700 − 54 − 12 and its body scrolls.
            compare(r.sheet.height, 634)
            verify(findChild(r.sheet.content, "sheetBody").interactive)
            const scrim = findChild(container.Window.window.contentItem, "sheetScrim")
            verify(scrim)
            fuzzyCompare(scrim.color.a, 0.22, 0.01)
            compare(scrim.color.r, 0)
            const edge = findChild(r.sheet.background, "sheetEdge")
            compare(String(edge.color), String(container.colors.warningEdge))
            // A short content gives a short panel.
            const s = open(footerSheet)
            verify(s.sheet.height < 300)
            verify(!findChild(s.sheet.content, "sheetBody").interactive)
        }

        function test_compactSheetFrame() {
            const r = open(footerSheet, {}, { context: phoneItem, scrimHeight: 240 })
            compare(r.sheet.x, 0)
            compare(r.sheet.width, 390)
            compare(r.sheet.height, 604)
            compare(r.sheet.y, 240)
            // The scaffold fills the sheet: the footer stands at its bottom.
            const footer = findChild(r.sheet.content, "sheetFooter")
            compare(footer.y + footer.height, r.sheet.content.height)
            const scrim = findChild(phone.contentItem, "sheetScrim")
            verify(scrim)
            compare(String(scrim.color), String(container.colors.panel))
            compare(scrim.Accessible.name, "Dismiss")
            const d = open(footerSheet, {}, { context: phoneItem })
            compare(d.sheet.height, 844 - 48)
        }

        // The frame follows the window the sheet opened in: a window that
        // grows past 600 lets the panel hang from 54, and a bottom sheet
        // stays docked to the bottom edge, with or without motion.
        function test_theFrameFollowsItsWindow_data() {
            return [
                { tag: "desktop, still", motion: false, w: 1080, h: 560, grown: 700,
                  y: 12, grownY: 54, x: 305 },
                { tag: "desktop, moving", motion: true, w: 1080, h: 560, grown: 700,
                  y: 12, grownY: 54, x: 305 },
                { tag: "compact, still", motion: false, w: 390, h: 400, grown: 844,
                  y: 160, grownY: 240, x: 0 },
                { tag: "compact, moving", motion: true, w: 390, h: 400, grown: 844,
                  y: 160, grownY: 240, x: 0 },
            ]
        }

        function test_theFrameFollowsItsWindow(data) {
            const window = createTemporaryObject(resizedWindow, container, { width: data.w, height: data.h })
            tryVerify(function () { return window.page.height === data.h })
            window.page.Metrics.reducedMotion = !data.motion
            const r = open(plainSheet, {}, { context: window.page, scrimHeight: 240 })
            tryCompare(r.sheet, "y", data.y, 1000)
            compare(r.sheet.x, data.x)
            window.height = data.grown
            tryCompare(r.sheet, "y", data.grownY, 1000)
            compare(r.sheet.y + r.sheet.height <= data.grown, true)
            if (data.w < 640)
                compare(r.sheet.y + r.sheet.height, data.grown)
            r.sheet.close(undefined)
            tryVerify(function () { return Sheets.openSheets.length === 0 })
        }

        // A long body shows that it scrolls before it is scrolled, and every
        // sheet opens at the top of its body.
        function test_aLongBodyOpensAtTheTopWithItsScrollBarShown() {
            const r = open(rowsSheet)
            const body = findChild(r.sheet.content, "sheetBody")
            verify(body.interactive)
            compare(body.contentY, 0)
            const bar = body.ScrollBar.vertical
            verify(bar.policy === ScrollBar.AlwaysOn, "the scroll bar is always shown")
            Harness.waitForFrame(r.sheet.contentItem)
            verify(bar.visible && bar.width > 0)
            // A short body has none.
            const s = open(footerSheet)
            verify(findChild(s.sheet.content, "sheetBody").ScrollBar.vertical.policy === ScrollBar.AlwaysOff)
        }

        function test_stackedFooterHidesTheTextAction() {
            const r = open(footerSheet, {
                stackActions: true,
                textAction: { label: "Copy", onPressed: function () {} },
                actions: [{ label: "Cancel", key: "a" }, { label: "Delete", key: "b", style: SheetActionStyle.danger }]
            })
            const footer = findChild(r.sheet.content, "sheetFooter")
            verify(!findChild(footer, "sheetTextAction").visible)
            const a = findChild(footer, "a")
            const b = findChild(footer, "b")
            compare(a.height, 48)
            compare(a.width, 428)
            compare(b.width, 428)
            const pa = a.mapToItem(footer, 0, 0)
            const pb = b.mapToItem(footer, 0, 0)
            compare(pb.y - pa.y, 56)
            compare(pa.x, 20)
        }

        function buttonBox(footer, key) {
            const b = findChild(footer, key)
            const p = b.mapToItem(footer, 0, 0)
            return { x: p.x, width: b.width, height: b.height }
        }

        function test_compactRowSplitsByFlex() {
            const r = open(footerSheet, {
                actions: [{ label: "Cancel", key: "a" },
                          { label: "Save", key: "b", flex: 1.4, style: SheetActionStyle.filled }]
            }, { context: phoneItem })
            const footer = findChild(r.sheet.content, "sheetFooter")
            const a = buttonBox(footer, "a")
            const b = buttonBox(footer, "b")
            // 390 less 2 × 20 padding and the 10 gap, split 10 : 14.
            fuzzyCompare(a.width, 340 * 10 / 24, 1e-6)
            fuzzyCompare(b.width, 340 * 14 / 24, 1e-6)
            compare(a.x, 20)
            fuzzyCompare(b.x, 20 + a.width + 10, 1e-6)
            compare(a.height, 44)
        }

        function test_compactRowWithATextActionHasButtonsOf88() {
            let copied = 0
            const r = open(footerSheet, {
                textAction: { label: "Copy", onPressed: function () { ++copied } },
                actions: [{ label: "Cancel", key: "a" }, { label: "Save", key: "b", flex: 1.4 }]
            }, { context: phoneItem })
            const footer = findChild(r.sheet.content, "sheetFooter")
            compare(buttonBox(footer, "a").width, 88)
            compare(buttonBox(footer, "b").width, 88)
            const text = findChild(footer, "sheetTextAction")
            verify(text.visible)
            // The free width is 350 − 186; the text action gets at most half of
            // it, then an empty half, then the buttons.
            const free = 350 - 186
            verify(text.width <= free / 2)
            compare(buttonBox(footer, "a").x, 20 + text.width + free / 2)
            mouseClick(text)
            compare(copied, 1)
        }

        // Labels longer than 88 keep their whole text: the button widens to
        // its label, and a text action with no room left beside the buttons
        // takes a line of its own above them (the footer grows by that
        // line) while the buttons share the row, none narrower than its
        // label. Nothing is cut and the text action never wraps.
        function test_compactRowKeepsLongLabelsWhole_data() {
            return [
                { tag: "English", text: "Test connection", cancel: "Cancel", save: "Save changes",
                  ownRow: false },
                { tag: "German", text: "Verbindung testen", cancel: "Abbrechen",
                  save: "Änderungen speichern", ownRow: true },
                { tag: "French", text: "Tester la connexion", cancel: "Annuler",
                  save: "Enregistrer les modifications", ownRow: true },
            ]
        }

        function test_compactRowKeepsLongLabelsWhole(data) {
            const r = open(footerSheet, {
                textAction: { label: data.text, onPressed: function () {} },
                actions: [{ label: data.cancel, key: "a" },
                          { label: data.save, key: "b", flex: 1.4, style: SheetActionStyle.filled }]
            }, { context: phoneItem })
            const footer = findChild(r.sheet.content, "sheetFooter")
            const text = findChild(footer, "sheetTextAction")
            verify(text.visible)
            tryVerify(function () { return footer.naturalWidths.length === 2 })
            for (const key of ["a", "b"]) {
                const label = findChild(findChild(footer, key), "block-button-label")
                verify(!label.truncated, key + " whole")
                verify(findChild(footer, key).width >= 88)
            }
            verify(text.width >= text.implicitWidth, "the text action has its label's width")
            const a = buttonBox(footer, "a")
            const b = buttonBox(footer, "b")
            verify(b.x + b.width <= 390 - 20 + 1e-6, "inside the row")
            fuzzyCompare(b.x - (a.x + a.width), 10, 1e-6)
            const textBox = text.mapToItem(footer, 0, 0)
            const buttonY = findChild(footer, "a").mapToItem(footer, 0, 0).y
            compare(footer.rowLayout.textOwnRow, data.ownRow)
            if (data.ownRow) {
                compare(textBox.x, 20)
                compare(buttonY, textBox.y + 44)
                compare(a.x, 20)
                fuzzyCompare(b.x + b.width, 390 - 20, 1e-6)
                compare(footer.implicitHeight, 1 + 12 + 44 + 44 + footer.bottomPad)
            } else {
                compare(buttonY, textBox.y)
                verify(textBox.x + text.width <= a.x, "beside the buttons")
                compare(a.width, 88)
                verify(b.width > 88)
            }
        }

        function test_desktopButtonsStandTrailing() {
            const r = open(footerSheet, {
                actions: [{ label: "OK", key: "a" },
                          { label: "A much longer label than eighty-eight", key: "b" }]
            })
            const footer = findChild(r.sheet.content, "sheetFooter")
            const a = buttonBox(footer, "a")
            const b = buttonBox(footer, "b")
            compare(a.width, 88)
            verify(b.width > 88)
            compare(b.x + b.width, 470 - 2 - 20)
            compare(b.x - (a.x + a.width), 8)
        }

        function test_disabledActionsDoNothing() {
            const r = open(footerSheet, {
                actions: [{ label: "Off", key: "a" }, { label: "Text", key: "t", style: SheetActionStyle.text }]
            })
            const footer = findChild(r.sheet.content, "sheetFooter")
            verify(!findChild(footer, "a").enabled)
            compare(findChild(footer, "a").opacity, 0.5)
            verify(!findChild(footer, "t").enabled)
        }

        function test_tabStaysInsideAndFocusReturns() {
            opener.forceActiveFocus()
            const r = open(plainSheet)
            const cancel = findChild(r.sheet.content, "cancel")
            const apply = findChild(r.sheet.content, "apply")
            const seen = []
            for (let i = 0; i < 4; ++i) {
                keyClick(Qt.Key_Tab)
                seen.push(container.Window.window.activeFocusItem)
            }
            compare(seen[0], cancel)
            compare(seen[1], apply)
            compare(seen[2], cancel)
            compare(seen[3], apply)
            keyClick(Qt.Key_Backtab)
            compare(container.Window.window.activeFocusItem, cancel)
            // Enter presses the focused button.
            keyClick(Qt.Key_Return)
            settled(r, false)
            verify(opener.activeFocus)
        }
    
        function confirm() {
            const r = { done: false, value: "unset" }
            Kit.confirmDelete("Delete account 'Work'?", "Its pairings stay.", "Delete account",
                              { context: container })
                .then(function (v) { r.done = true; r.value = v })
            r.sheet = Sheets.openSheets[Sheets.openSheets.length - 1]
            tryVerify(function () { return r.sheet.opened })
            return r
        }

        // A sheet opened from a control the keyboard is on puts the keyboard
        // on its first control, shown as Tab shows it, and gives it back the
        // same way when it closes.
        function test_theKeyboardGoesIntoASheetAndBack() {
            container.forceActiveFocus()
            opener.forceActiveFocus(Qt.TabFocusReason)
            verify(opener.visualFocus)
            const r = open(plainSheet)
            const cancel = findChild(r.sheet.content, "cancel")
            verify(cancel.activeFocus, "the first control has the focus")
            verify(cancel.visualFocus, "and shows it")
            keyClick(Qt.Key_Escape)
            settled(r, undefined)
            verify(opener.activeFocus)
            verify(opener.visualFocus, "the opener shows its focus again")

            // Opened by the pointer (a moment later, as a person would), the
            // sheet holds the focus itself and no control shows one until Tab.
            wait(200)
            container.forceActiveFocus()
            opener.forceActiveFocus(Qt.MouseFocusReason)
            const m = open(plainSheet)
            verify(m.sheet.content.activeFocus)
            verify(!findChild(m.sheet.content, "cancel").activeFocus)
        }

        // Return or Enter in a form presses its filled action while that is
        // enabled; a focused button takes the key for itself; a sheet that
        // is no form ignores it.
        function test_enterInAFormPressesItsFilledAction_data() {
            return [
                { tag: "in a field", focus: "field", form: true, save: true, key: Qt.Key_Return, value: "save" },
                { tag: "keypad Enter", focus: "field", form: true, save: true, key: Qt.Key_Enter, value: "save" },
                { tag: "save disabled", focus: "field", form: true, save: false, key: Qt.Key_Return, value: "open" },
                { tag: "not a form", focus: "field", form: false, save: true, key: Qt.Key_Return, value: "open" },
                { tag: "on Cancel", focus: "cancel", form: true, save: true, key: Qt.Key_Return, value: "cancel" },
            ]
        }
        function test_enterInAFormPressesItsFilledAction(data) {
            const r = open(formSheet, { saveEnabled: data.save, submitsOnEnter: data.form })
            findChild(r.sheet.content, data.focus).forceActiveFocus(Qt.TabFocusReason)
            keyClick(data.key)
            if (data.value === "open") {
                wait(50)
                verify(r.sheet.opened)
                verify(!r.done)
            } else {
                settled(r, data.value)
            }
        }

        // A click outside a sheet that holds typed changes leaves it open
        // with them; Escape (as Cancel) still closes it; without changes the
        // click dismisses it.
        function test_aClickOutsideKeepsTypedChanges() {
            const r = open(formSheet)
            const field = findChild(r.sheet.content, "field")
            r.sheet.content.holdsChanges = true
            field.text = "typed"
            mouseClick(container, 10, 690)
            wait(50)
            verify(r.sheet.opened)
            verify(!r.done)
            compare(field.text, "typed")
            keyClick(Qt.Key_Escape)
            settled(r, undefined)

            const s = open(formSheet)
            mouseClick(container, 10, 690)
            settled(s, undefined)
        }

        function test_confirmDelete_data() {
            return [
                { tag: "cancel", answer: "cancel", value: false },
                { tag: "scrim", answer: "scrim", value: false },
                { tag: "escape", answer: "escape", value: false },
                { tag: "delete", answer: "delete", value: true },
            ]
        }

        function test_confirmDelete(data) {
            const r = confirm()
            const content = r.sheet.content
            compare(findChild(content, "sheetTitle").text, "Delete account 'Work'?")
            compare(findChild(content, "confirmDeleteBody").text, "Its pairings stay.")
            const cancel = findChild(content, "confirm-cancel")
            const danger = findChild(content, "confirm-delete")
            compare(cancel.label, "Cancel")
            compare(danger.label, "Delete account")
            compare(String(danger.textColor), String(colors.danger))
            // Stacked, Cancel above the destructive button, both full width.
            verify(cancel.mapToItem(content, 0, 0).y < danger.mapToItem(content, 0, 0).y)
            compare(cancel.width, danger.width)
            if (data.answer === "cancel")
                mouseClick(cancel)
            else if (data.answer === "delete")
                mouseClick(danger)
            else if (data.answer === "scrim")
                mouseClick(container, 10, 690)
            else
                keyClick(Qt.Key_Escape)
            settled(r, data.value)
        }

        function test_confirmDeleteIsACompactSheetAbove240OfScrim() {
            const r = { done: false }
            Kit.confirmDelete("T", "B", "Delete", { context: phoneItem })
                .then(function (v) { r.done = true; r.value = v })
            const sheet = Sheets.openSheets[0]
            tryVerify(function () { return sheet.opened })
            compare(sheet.y, 240)
            compare(sheet.height, 604)
            sheet.close(undefined)
            settled(r, false)
        }

        function test_awaitResultTakesTheFirstOutcomeOnly() {
            let settle = null
            let fail = null
            const r = {}
            Kit.awaitResult(function (s, f) { settle = s; fail = f })
                .then(function (v) { r.value = v }, function (e) { r.error = e })
            settle("first")
            settle("second")
            fail("late")
            tryCompare(r, "value", "first")
            compare(r.error, undefined)

            const failed = {}
            Kit.awaitResult(function (s, f) { f("no window"); s("after") })
                .then(function (v) { failed.value = v }, function (e) { failed.error = e })
            tryCompare(failed, "error", "no window")
            compare(failed.value, undefined)

            const thrown = {}
            Kit.awaitResult(function () { throw new Error("boom") })
                .then(null, function (e) { thrown.error = e.message })
            tryCompare(thrown, "error", "boom")

            // A page that went without a value.
            const gone = { done: false }
            Kit.awaitResult(function (s) { s(undefined) })
                .then(function (v) { gone.done = true; gone.value = v })
            tryCompare(gone, "done", true)
            compare(gone.value, undefined)
        }

        function test_promisedResolvesWithTheValueOrRejectsWithTheResult() {
            let pending = null
            const call = function (a, b, cb) { pending = cb; compare([a, b], [1, 2]) }
            const r = {}
            Kit.promised(call, 1, 2).then(function (v) { r.value = v })
            pending({ ok: true, value: "done" })
            // A second answer changes nothing.
            pending({ ok: false, error: "late" })
            tryCompare(r, "value", "done")
            const f = {}
            Kit.promised(call, 1, 2).then(null, function (e) { f.error = e.error; f.inUse = e.inUse })
            pending({ ok: false, error: "busy", inUse: 2 })
            tryCompare(f, "error", "busy")
            compare(f.inUse, 2)
            const t = {}
            Kit.promised(function () { throw new Error("boom") }).then(null, function (e) { t.error = e.error })
            tryVerify(function () { return String(t.error).indexOf("boom") >= 0 })
        }

        function snackText() {
            return snacks.current
        }

        function test_snacksQueueAndShowAboveSheets() {
            snacks.duration = 60000
            const r = open(plainSheet)
            Messenger.show("First")
            Messenger.show("Second")
            compare(snacks.current, "First")
            compare(snacks.queued, ["Second"])
            const text = findChild(snacks, "snackText")
            Harness.waitForFrame(container)
            // Drawn over the open sheet's scrim: the snack's ink, not the dim.
            const p = text.mapToItem(container, -8, 0)
            compare(Harness.pixel(container, p.x, p.y + 2), String(container.colors.ink))
            // Desktop: as wide as the text, centred, above the bottom inset.
            const bar = text.parent.parent
            const box = bar.mapToItem(container, 0, 0)
            verify(bar.width < 560)
            fuzzyCompare(box.x + bar.width / 2, 540, 1)
            compare(box.y + bar.height, 700 - 12)
            snacks.duration = 30
            snacks.next()
            compare(snacks.current, "Second")
            tryCompare(snacks, "current", "", 1000)
            verify(r.sheet.opened)
        }

        function test_compactSnackIsFullWidthLess32() {
            const own = createTemporaryQmlObject("import Wendlemark.Kit; SnackBars { duration: 60000 }", phoneItem)
            own.show("A message on a phone")
            const text = findChild(own, "snackText")
            const bar = text.parent.parent
            tryCompare(bar, "width", 390 - 32)
            compare(bar.mapToItem(phoneItem, 0, 0).y + bar.height, 844 - 34)
            own.next()
        }

        // A message shown while a sheet is open stands above the sheet's
        // footer, so that Cancel and Save stay in reach.
        function test_aSnackStandsAboveTheFooterOfAnOpenSheet_data() {
            return [
                { tag: "compact", compact: true },
                { tag: "desktop, a tall panel", compact: false },
            ]
        }

        function test_aSnackStandsAboveTheFooterOfAnOpenSheet(data) {
            const page = data.compact ? phoneItem : container
            const own = data.compact
                ? createTemporaryQmlObject("import Wendlemark.Kit; SnackBars { duration: 60000 }", phoneItem)
                : snacks
            snacks.duration = 60000
            const r = open(data.compact ? plainSheet : rowsSheet, {}, { context: page })
            own.show("Fill in the required fields: local folder, account.")
            const text = findChild(own, "snackText")
            const bar = text.parent.parent
            tryVerify(function () { return bar.visible && bar.height > 0 })
            const footer = findChild(r.sheet.content, "sheetFooter")
            const footerTop = footer.mapToItem(page, 0, 0).y
            const barBottom = bar.mapToItem(page, 0, 0).y + bar.height
            verify(barBottom <= footerTop, "the snack ends at " + barBottom + ", the footer starts at " + footerTop)
            own.next()
            if (!data.compact)
                return
            // With no sheet open it is back above the bottom inset.
            r.sheet.close(undefined)
            tryVerify(function () { return Sheets.openSheets.length === 0 })
            own.show("Saved")
            tryVerify(function () { return bar.mapToItem(phoneItem, 0, 0).y + bar.height === 844 - 34 })
            own.next()
        }

        function test_rowMenuRunsTheChosenEntry_data() {
            return [
                { tag: "edit", entry: "edit", edits: 1, deletes: 0 },
                { tag: "delete", entry: "delete", edits: 0, deletes: 1 },
                { tag: "escape", entry: "", edits: 0, deletes: 0 },
            ]
        }

        function test_rowMenuRunsTheChosenEntry(data) {
            let edits = 0
            let deletes = 0
            const m = createTemporaryObject(rowMenu, container, {
                editAction: function () { ++edits },
                deleteAction: function () { ++deletes }
            })
            compare(m.Accessible.name, "More")
            mouseClick(m)
            tryVerify(function () { return m.menu.opened })
            const edit = findChild(m.menu.contentItem, "edit")
            const del = findChild(m.menu.contentItem, "delete")
            compare(edit.height, 40)
            compare(edit.text, "Edit")
            compare(del.text, "Delete")
            compare(String(del.contentItem.color), String(colors.danger))
            if (data.entry === "")
                keyClick(Qt.Key_Escape)
            else
                mouseClick(data.entry === "edit" ? edit : del)
            tryVerify(function () { return !m.menu.visible })
            compare(edits, data.edits)
            compare(deletes, data.deletes)
        }

        function test_compactTopInset() {
            compare(container.Metrics.compactTopInset(), 17)
            container.Metrics.safeTop = 24
            compare(container.Metrics.compactTopInset(), 41)
            compare(container.Metrics.compactTopInset(70), 35)
            container.Metrics.safeTop = 0
            compare(container.Metrics.compactTopInset(8), 8)
        }
    
        function test_theRootHostsSheetsAndSnackBarsAboveThem() {
            const app = createTemporaryObject(rootApp, container, { model: Harness.createRootModel() })
            compare(Sheets.host, app)
            verify(Messenger.host !== snacks)
            const r = { done: false }
            // No context: the sheet opens on the root's window.
            Sheets.open(plainSheet, {}, {}).then(function (v) { r.done = true; r.value = v })
            const sheet = Sheets.openSheets[0]
            tryVerify(function () { return sheet.opened })
            compare(sheet.parent, container.Window.window.contentItem)
            Messenger.host.duration = 60000
            Messenger.show("Saved")
            const text = findChild(Messenger.host, "snackText")
            compare(text.text, "Saved")
            Harness.waitForFrame(container)
            const p = text.mapToItem(container, -8, 0)
            compare(Harness.pixel(container, p.x, p.y + 2), String(colors.ink))
            Messenger.host.next()
            sheet.close(true)
            settled(r, true)
            // The root goes before the test ends, and the window draws once
            // more without it, so that its textures are released here.
            app.destroy()
            wait(0)
            Harness.waitForFrame(container)
        }
    }
}
