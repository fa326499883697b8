pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Window
import QtTest
import Wendlemark.Harness
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.Screens
import Wendlemark.State

Item {
    id: container
    width: 1080
    height: 700

    // The section views choose their layout by their window's width: one
    // window exactly at the threshold, one a pixel below it.
    Window {
        id: wide
        width: 640
        height: 900
        visible: true
        StackView {
            id: wideStack
            anchors.fill: parent
        }
    }
    Window {
        id: narrow
        width: 639
        height: 900
        visible: true
        StackView {
            id: narrowStack
            anchors.fill: parent
        }
    }

    // The home screen on its settings section, at a size a test gives it,
    // with the snack bars of its window.
    Window {
        id: sized
        width: 1080
        height: 700
        visible: true
    }
    Component {
        id: settingsHome
        HomeScreen {
            initialSection: "settings"
        }
    }
    Component {
        id: snackComponent
        SnackBars {}
    }

    // The snack bars the view showed.
    QtObject {
        id: world
        property var snacks: []
        readonly property QtObject messenger: QtObject {
            function show(text) {
                world.snacks = world.snacks.concat([text])
            }
        }
    }

    Component {
        id: viewComponent
        SettingsView {
            messenger: world.messenger
        }
    }

    SignalSpy {
        id: saves
        target: Settings
        signalName: "valueChanged"
    }

    TestCase {
        id: test
        name: "Settings"
        when: windowShown

        function init() {
            // Every warning fails a test but one: Qt's HTTP reply now and then
            // reports its own error twice when a refused update check (the
            // test server's 500, then its close) ends while the check is
            // dropping the reply; the check's outcome is the same either way.
            failOnWarning(/^(?!QNetworkReplyImplPrivate::error: Internal problem)./)
            Harness.reset()
            container.Metrics.reducedMotion = true
            world.snacks = []
            saves.clear()
        }

        function cleanup() {
            narrow.width = 639
            wide.width = 640
            Harness.failSettingsWrites(false)
            for (const s of Sheets.openSheets)
                s.close(undefined)
            tryVerify(function () { return Sheets.openSheets.length === 0 })
            while (Harness.filesHeld > 0)
                Harness.answerHeldFile("")
            wideStack.clear(StackView.Immediate)
            narrowStack.clear(StackView.Immediate)
        }

        function call(fn) {
            let answer
            const args = Array.prototype.slice.call(arguments, 1)
            args.push(function (result) { answer = result })
            fn.apply(null, args)
            tryVerify(function () { return answer !== undefined })
            verify(answer.ok, answer.error)
        }

        function stackOf(layout) {
            return layout === "desktop" ? wideStack : narrowStack
        }

        // A settings view as the page of the layout's window.
        function make(layout) {
            const stack = stackOf(layout)
            const v = createTemporaryObject(viewComponent, stack)
            verify(v)
            stack.push(v, {}, StackView.Immediate)
            Harness.waitForFrame(v)
            return v
        }

        function control(v, name) {
            const found = findChild(v, name)
            verify(found, "no control " + name)
            return found
        }

        // The page pushed above the view, once it is there.
        function pushedPage(layout) {
            const stack = stackOf(layout)
            tryVerify(function () { return stack.depth === 2 && !stack.busy })
            Harness.waitForFrame(stack.currentItem)
            return stack.currentItem
        }

        // As typed (the views live in windows of their own, which key
        // events of the test do not reach).
        // Back on the view, its page's exit finished (until then the page
        // still covers the view).
        function settled(stack) {
            tryVerify(function () { return stack.depth === 1 && !stack.busy })
        }

        function typeInto(field, text) {
            field.text = text
        }

        function storeAccount() {
            call(Accounts.add, { id: "a1", label: "Home NAS", kind: "webdav",
                                 settings: { baseUrl: "https://dav.example.com/", username: "ann" } },
                 { password: "pw" })
        }

        function setupFile(name) {
            return Harness.detailFolder() + "/" + name
        }

        // --- Layouts --------------------------------------------------------

        function test_layout_threshold() {
            const desktop = make("desktop")
            verify(findChild(desktop, "settings-desktop"))
            verify(!findChild(desktop, "settings-compact"))
            const compact = make("compact")
            verify(findChild(compact, "settings-compact"))
            verify(!findChild(compact, "settings-desktop"))
            // The identifiers are the same in both layouts.
            for (const key of ["device-name", "theme-mode", "app-locale", "export-setup",
                               "import-setup", "setup-code"]) {
                control(desktop, key)
                control(compact, key)
            }
            control(desktop, "device-name-save")
        }

        function test_build_line() {
            const v = make("desktop")
            const line = control(v, "settings-build-line")
            tryCompare(line, "text", "Wendlemark 2.0.1 (15) · release")
        }

        // Where the device name's help has no room beside the field (a window
        // of 640, or the home screen's section between 860 and 1,000), the
        // help stands whole under the field, and the next row follows it.
        function test_desktop_rows_follow_each_other_when_the_help_has_no_room_data() {
            return [{ tag: "640", width: 640 }, { tag: "700", width: 700 }, { tag: "760", width: 760 }]
        }

        function test_desktop_rows_follow_each_other_when_the_help_has_no_room(data) {
            wide.width = data.width
            const v = make("desktop")
            tryCompare(v, "width", data.width)
            Harness.waitForFrame(v)
            const field = control(v, "device-name")
            const help = control(v, "device-name-help")
            const theme = control(v, "theme-mode")
            const fieldBottom = field.mapToItem(v, 0, 0).y + field.height
            const helpTop = help.mapToItem(v, 0, 0).y
            const gap = theme.mapToItem(v, 0, 0).y - (helpTop + help.height)
            const helpLeft = help.mapToItem(v, 0, 0).x
            const fieldLeft = field.mapToItem(v, 0, 0).x
            wide.width = 640
            verify(help.visible, "the help is shown")
            verify(!help.truncated && help.lineCount >= 1, "the help is whole")
            verify(helpTop >= fieldBottom, "the help " + helpTop + " under the field " + fieldBottom)
            compare(helpLeft, fieldLeft)
            verify(gap > 0 && gap < 40, "the theme row " + gap + " below the help")
        }

        // --- Device name ------------------------------------------------------

        function test_desktop_device_name_is_trimmed_and_blank_ignored() {
            const v = make("desktop")
            const field = control(v, "device-name")
            compare(field.text, Settings.value.deviceName)
            typeInto(field, " Mac ")
            mouseClick(control(v, "device-name-save"))
            compare(Settings.value.deviceName, "Mac")
            // The field keeps what was typed.
            compare(field.text, " Mac ")
            saves.clear()
            typeInto(field, "   ")
            field.accepted()
            mouseClick(control(v, "device-name-save"))
            compare(saves.count, 0)
            compare(Settings.value.deviceName, "Mac")
            compare(field.text, "   ")
            compare(world.snacks, [])
        }

        function test_compact_device_name_page() {
            const v = make("compact")
            mouseClick(control(v, "device-name"))
            let page = pushedPage("compact")
            const field = control(page, "setting-text")
            compare(field.text, Settings.value.deviceName)
            typeInto(field, " Mac ")
            mouseClick(control(page, "setting-save"))
            settled(narrowStack)
            tryVerify(function () { return Settings.value.deviceName === "Mac" })
            compare(findChild(v, "device-name").value, "Mac")

            saves.clear()
            mouseClick(control(v, "device-name"))
            page = pushedPage("compact")
            const blank = control(page, "setting-text")
            typeInto(blank, "   ")
            blank.accepted()
            settled(narrowStack)
            wait(20)
            compare(saves.count, 0)
            compare(Settings.value.deviceName, "Mac")
            compare(world.snacks, [])
        }

        // --- Theme and language ---------------------------------------------

        function test_desktop_theme_reselect_saves_again() {
            const v = make("desktop")
            const grid = control(v, "theme-mode")
            compare(grid.selected, "system")
            mouseClick(findChild(grid, "segment-2"))
            compare(Settings.value.themeMode, "dark")
            compare(grid.selected, "dark")
            saves.clear()
            mouseClick(findChild(grid, "segment-2"))
            compare(saves.count, 1)
            compare(Settings.value.themeMode, "dark")
        }

        function test_desktop_language_choice() {
            const v = make("desktop")
            const select = control(v, "app-locale")
            compare(select.count, 13)
            compare(select.displayText, "System")
            select.changeAction("ja")
            compare(Settings.value.locale, "ja")
            tryCompare(select, "displayText", "日本語")
            Harness.setLanguage("en")
        }

        function test_compact_pickers() {
            const v = make("compact")
            const row = control(v, "theme-mode")
            compare(row.value, "System")

            // Back changes nothing.
            mouseClick(row)
            let page = pushedPage("compact")
            compare(page.entries.length, 3)
            verify(findChild(page, "theme-system"))
            mouseClick(findChild(page, "screen-header-back"))
            settled(narrowStack)
            wait(20)
            compare(saves.count, 0)

            // The current entry again: saved again, nothing visible.
            mouseClick(row)
            page = pushedPage("compact")
            mouseClick(findChild(page, "theme-system"))
            settled(narrowStack)
            tryCompare(saves, "count", 1)
            compare(Settings.value.themeMode, "system")

            mouseClick(row)
            page = pushedPage("compact")
            mouseClick(findChild(page, "theme-light"))
            tryVerify(function () { return Settings.value.themeMode === "light" })
            tryCompare(row, "value", "Light")

            // Language: thirteen entries, each named in its own language.
            const locale = control(v, "app-locale")
            mouseClick(locale)
            page = pushedPage("compact")
            compare(page.entries.length, 13)
            verify(findChild(page, "locale-pl"))
            mouseClick(findChild(page, "screen-header-back"))
            settled(narrowStack)
            compare(Settings.value.locale, "system")
            mouseClick(locale)
            page = pushedPage("compact")
            mouseClick(findChild(page, "locale-de"))
            tryVerify(function () { return Settings.value.locale === "de" })
            tryCompare(locale, "value", "Deutsch")
            Harness.setLanguage("en")
        }

        // --- Switches and failed saves ------------------------------------------

        function test_switches_save_their_field_data() {
            return [{ tag: "desktop" }, { tag: "compact" }]
        }
        function test_switches_save_their_field(data) {
            const v = make(data.tag)
            for (const field of ["launchAtLogin", "notificationsEnabled", "closeToTray"]) {
                const before = Settings.value[field]
                const toggle = control(v, "switch-" + field)
                mouseClick(toggle)
                compare(Settings.value[field], !before, field)
                compare(toggle.value, !before)
            }
        }

        function test_failed_save_snaps_back_data() {
            return [{ tag: "desktop" }, { tag: "compact" }]
        }
        function test_failed_save_snaps_back(data) {
            const v = make(data.tag)
            const toggle = control(v, "switch-closeToTray")
            const before = toggle.value
            Harness.failSettingsWrites(true)
            ignoreWarning(/Saving the setting closeToTray failed/)
            mouseClick(toggle)
            compare(toggle.value, before)
            compare(Settings.value.closeToTray, before)
            compare(world.snacks.length, 1)
            verify(world.snacks[0].startsWith("Save failed: "), world.snacks[0])
            verify(world.snacks[0].indexOf("settings are refused by the harness") > 0,
                   world.snacks[0])
            verify(world.snacks[0].indexOf("\n") < 0, world.snacks[0])
            if (data.tag === "desktop") {
                const grid = control(v, "theme-mode")
                ignoreWarning(/Saving the setting themeMode failed/)
                mouseClick(findChild(grid, "segment-1"))
                compare(grid.selected, "system")
            }
        }

        // --- Update check -----------------------------------------------------

        function test_update_check_data() {
            return [
                { tag: "same version", served: "2.0.1", snack: "You are up to date.", opened: [] },
                { tag: "older version", served: "1.9.4", snack: "You are up to date.", opened: [] },
                { tag: "newer version", served: "2.1.0", snack: null,
                  opened: ["https://downloads.example.com/wendlemark-2.1.0.AppImage"] },
                { tag: "server error", served: "", snack: "Could not check for updates.", opened: [] },
            ]
        }
        function test_update_check(data) {
            Harness.serveManifest(data.served)
            const v = make("desktop")
            if (data.served === "")
                ignoreWarning(/./)
            mouseClick(control(v, "check-updates"))
            if (data.snack !== null) {
                tryCompare(world, "snacks", [data.snack], 10000)
            } else {
                tryCompare(Harness, "openedUrls", data.opened, 10000)
                wait(50)
                compare(world.snacks, [])
            }
            compare(Harness.openedUrls, data.opened)
        }

        // The answer of a failed update check stands over the bottom of the
        // section, where "Check for updates" and its neighbours are: the
        // section ends above it, so that it covers none of the section's
        // controls and texts, and what stood at its bottom moves up with
        // it, at every window size; once the bar goes, the section has its
        // whole height again.
        function test_update_check_message_covers_nothing_data() {
            return [
                { tag: "1080 x 700", width: 1080, height: 700 },
                { tag: "860 x 560", width: 860, height: 560 },
                { tag: "640 x 480", width: 640, height: 480 },
                { tag: "1400 x 900", width: 1400, height: 900 },
                { tag: "compact 390 x 844", width: 390, height: 844 },
                { tag: "compact 500 x 420", width: 500, height: 420 },
            ]
        }

        function test_update_check_message_covers_nothing(data) {
            sized.width = data.width
            sized.height = data.height
            const snacks = createTemporaryObject(snackComponent, sized.contentItem)
            const before = Messenger.host
            Messenger.host = snacks
            const home = createTemporaryObject(settingsHome, sized.contentItem,
                                               { width: data.width, height: data.height })
            let v = null
            tryVerify(function () {
                v = findChild(home, "settingsView")
                return v !== null && findChild(v, "check-updates") !== null
            })
            Harness.waitForFrame(v)
            const list = findChild(v, data.width < 640 ? "settings-compact" : "settings-desktop")
            verify(list !== null)
            const sectionHeight = list.height
            const button = findChild(v, "check-updates")
            // The button at the section's bottom edge, where the bar comes up.
            const buttonEnd = button.mapToItem(list.contentItem, 0, button.height).y
            list.contentY = Math.max(0, Math.min(list.contentHeight - list.height,
                                                 buttonEnd - list.height + 4))
            Harness.serveManifest("")
            ignoreWarning(/./)
            mouseClick(button)
            const text = findChild(snacks, "snackText")
            tryVerify(function () { return text !== null && text.visible && text.text !== "" },
                      10000)
            compare(text.text, "Could not check for updates.")
            Harness.waitForFrame(v)
            const box = text.parent.parent
            const bar = box.mapToItem(null, 0, 0, box.width, box.height)
            const view = list.mapToItem(null, 0, 0, list.width, list.height)
            const covered = []
            let seen = 0
            const walk = function (item) {
                if (!item.visible || item.opacity <= 0)
                    return
                const isText = typeof item.text === "string" && item.lineCount !== undefined
                                 && item.text.trim() !== ""
                const isControl = item.focusPolicy !== undefined
                if (isText || isControl) {
                    const r = item.mapToItem(null, 0, 0, item.width, item.height)
                    // The part of it the section shows.
                    const top = Math.max(r.y, view.y)
                    const bottom = Math.min(r.y + r.height, view.y + view.height)
                    if (bottom > top && r.width > 0) {
                        ++seen
                        if (r.x < bar.x + bar.width && r.x + r.width > bar.x
                                && top < bar.y + bar.height && bottom > bar.y)
                            covered.push((item.objectName || item.text || item) + " at "
                                         + Math.round(top) + ".." + Math.round(bottom))
                    }
                }
                for (let i = 0; i < item.children.length; ++i)
                    walk(item.children[i])
            }
            walk(list.contentItem)
            verify(seen > 5, "the section shows its controls")
            compare(covered, [], "covered by the bar at " + Math.round(bar.y) + ".."
                    + Math.round(bar.y + bar.height))
            // What stood at the bottom is still in view.
            const shown = button.mapToItem(null, 0, 0, button.width, button.height)
            verify(shown.y >= view.y - 0.5 && shown.y + shown.height <= view.y + view.height + 0.5,
                   "the button at " + shown.y + " in view " + view.y + ".." + (view.y + view.height))
            snacks.next()
            tryCompare(list, "height", sectionHeight)
            Messenger.host = before
        }

        function test_update_check_installer_fails_to_open() {
            Harness.serveManifest("3.0.0")
            Harness.setUrlOpenFails(true)
            const v = make("compact")
            mouseClick(control(v, "check-updates"))
            tryCompare(world, "snacks", ["Could not open the installer page."], 10000)
            compare(Harness.openedUrls, [])
        }

        // A failure other than the check's own (here the running version
        // cannot be read): logged, nothing shown, nothing opened.
        function test_update_check_version_lookup_fails() {
            Harness.serveManifest("2.1.0")
            const v = make("desktop")
            tryVerify(function () { return control(v, "settings-build-line").text !== "" })
            Harness.failPackageInfo(true)
            const before = Harness.manifestRequests()
            ignoreWarning(/The update check could not start/)
            let answer
            v.actions.checkForUpdates(function (result) { answer = result })
            tryVerify(function () { return answer !== undefined })
            compare(answer.ok, false)
            compare(answer.message, "")
            compare(Harness.manifestRequests(), before)
            compare(Harness.openedUrls, [])
        }

        function test_save_refuses_unknown_fields_and_values() {
            const v = make("desktop")
            ignoreWarning(/Saving the setting bogus failed/)
            let result = v.actions.save("bogus", true)
            compare(result.ok, false)
            verify(result.message.startsWith("Save failed: "), result.message)
            ignoreWarning(/Saving the setting themeMode failed/)
            result = v.actions.save("themeMode", "sepia")
            compare(result.ok, false)
            ignoreWarning(/Saving the setting closeToTray failed/)
            result = v.actions.save("closeToTray", "yes")
            compare(result.ok, false)
            compare(saves.count, 0)
        }

        // Leaving the section (hidden by the home frame, or gone) while the
        // check runs: nothing shown, no page opened.
        function test_leaving_mid_check_data() {
            return [{ tag: "hidden" }, { tag: "gone" }]
        }
        function test_leaving_mid_check(data) {
            Harness.serveManifest("2.1.0")
            const v = make("desktop")
            const before = Harness.manifestRequests()
            mouseClick(control(v, "check-updates"))
            if (data.tag === "hidden")
                v.visible = false
            else
                wideStack.clear(StackView.Immediate)
            if (data.tag === "gone")
                v.destroy()
            // A view that is gone may not even have asked.
            if (data.tag === "hidden")
                tryVerify(function () { return Harness.manifestRequests() > before }, 10000)
            wait(300)
            compare(world.snacks, [])
            compare(Harness.openedUrls, [])
        }

        // --- Diagnostics and support ----------------------------------------

        function test_diagnostics_with_nothing_configured() {
            const v = make("desktop")
            mouseClick(control(v, "copy-diagnostics"))
            tryCompare(world, "snacks", ["Diagnostics copied."])
            const lines = Harness.clipboardText().split("\n")
            compare(lines.length, 6, Harness.clipboardText())
            compare(lines[0], "Wendlemark diagnostics")
            verify(lines[1].indexOf("2.0.1") >= 0, lines[1])
            compare(lines[3], "Provider: none")
            compare(lines[4], "Pairings: 0")
            compare(lines[5], "Errors: none")
        }

        function test_contact_support_opens_https_page() {
            const v = make("compact")
            mouseClick(control(v, "contact-support"))
            compare(Harness.openedUrls.length, 1)
            verify(String(Harness.openedUrls[0]).startsWith("https://"), Harness.openedUrls[0])
            compare(Harness.openedUrls[0], v.actions.supportUrl.toString())
            compare(world.snacks, [])
        }

        function test_licenses_page() {
            const v = make("desktop")
            mouseClick(control(v, "licenses"))
            const page = pushedPage("desktop")
            compare(page.objectName, "licenses-page")
            const list = findChild(page, "licenses-list")
            const names = []
            for (let i = 0; i < list.count; ++i)
                names.push(list.model[i].name)
            for (const expected of ["Qt 6 (Core, Gui, Network)", "SQLite", "OpenSSL", "libcurl",
                                    "Inter", "Material Icons"])
                verify(names.indexOf(expected) >= 0, expected + " in " + names.join(", "))
            page.opened = list.model[0].path
            tryVerify(function () { return findChild(page, "license-text") !== null })
            verify(findChild(page, "license-text").text.length > 100)
        }

        // A notice's lines are wider than a phone: they wrap inside the page
        // rather than run past its edge.
        function test_a_notice_wraps_inside_a_compact_page() {
            // As wide as a phone.
            narrow.width = 390
            const v = make("compact")
            v.showLicenses()
            const page = pushedPage("compact")
            const list = findChild(page, "licenses-list")
            // The first notice with a line of more than 70 characters.
            let text = null
            for (let i = 0; i < list.count && text === null; ++i) {
                page.opened = list.model[i].path
                list.positionViewAtIndex(i, ListView.Beginning)
                tryVerify(function () { return findChild(page, "license-text") !== null })
                const shown = findChild(page, "license-text")
                if (shown.text.split("\n").some(function (line) { return line.length > 70 }))
                    text = shown
            }
            verify(text !== null, "a notice with long lines")
            Harness.waitForFrame(page)
            const left = text.mapToItem(page, 0, 0).x
            verify(left >= 20, "inside the row's padding")
            verify(left + text.width <= page.width - 20, "no wider than the row: " + text.width)
            verify(text.contentWidth <= text.width + 0.5,
                   "every line inside the text's width: " + text.contentWidth)
            verify(text.lineCount > text.text.split("\n").length, "lines wrapped")
        }

        // --- Setup transfer --------------------------------------------------

        function test_import_with_nothing_stored_opens_dialog_at_once() {
            const v = make("desktop")
            Harness.answerNextFile("")
            mouseClick(control(v, "import-setup"))
            tryCompare(Harness, "filesAsked", 1)
            compare(Sheets.openSheets.length, 0)
            tryCompare(v, "busy", false)
            wait(20)
            // A cancelled dialog: no message.
            compare(world.snacks, [])
        }

        function test_import_with_one_account_asks_first_data() {
            return [{ tag: "cancelled", answer: false }, { tag: "dismissed", answer: undefined },
                    { tag: "replace", answer: true }]
        }
        function test_import_with_one_account_asks_first(data) {
            storeAccount()
            const v = make("compact")
            Harness.answerNextFile("")
            mouseClick(control(v, "import-setup"))
            tryCompare(Sheets.openSheets, "length", 1)
            compare(Harness.filesAsked, 0)
            compare(v.busy, false)
            Sheets.openSheets[0].close(data.answer)
            tryCompare(Sheets.openSheets, "length", 0)
            if (data.answer === true) {
                tryCompare(Harness, "filesAsked", 1)
            } else {
                wait(50)
                compare(Harness.filesAsked, 0)
                compare(v.busy, false)
            }
            tryCompare(v, "busy", false)
            compare(world.snacks, [])
        }

        function test_busy_disables_export_and_import_data() {
            return [{ tag: "desktop" }, { tag: "compact" }]
        }
        function test_busy_disables_export_and_import(data) {
            const v = make(data.tag)
            Harness.holdNextFile()
            mouseClick(control(v, "export-setup"))
            tryCompare(Harness, "filesHeld", 1)
            compare(v.busy, true)
            const exportControl = control(v, "export-setup")
            const importControl = control(v, "import-setup")
            const codeControl = control(v, "setup-code")
            compare(exportControl.tapAction, null)
            compare(importControl.tapAction, null)
            verify(codeControl.tapAction !== null)
            if (data.tag === "desktop") {
                compare(exportControl.enabled, false)
                compare(importControl.enabled, false)
                compare(exportControl.opacity, 0.5)
                compare(codeControl.enabled, true)
            }
            // Taps while busy start nothing.
            mouseClick(importControl)
            mouseClick(exportControl)
            wait(20)
            compare(Harness.filesAsked, 1)
            // A cancelled dialog: no message, both enabled again.
            verify(Harness.answerHeldFile(""))
            tryCompare(v, "busy", false)
            verify(control(v, "export-setup").tapAction !== null)
            verify(control(v, "import-setup").tapAction !== null)
            compare(world.snacks, [])
        }

        function test_export_and_import_messages() {
            const v = make("desktop")
            const path = setupFile("exported-setup.json")
            Harness.answerNextFile(path)
            mouseClick(control(v, "export-setup"))
            tryCompare(world, "snacks", ["Setup exported."])
            tryCompare(v, "busy", false)
            // The bridge answers with a map, whose keys the tools cannot see.
            compare(Harness.lastFileDialog.suggestedName, "wendlemark-setup.json") // qmllint disable type

            Harness.answerNextFile(path)
            mouseClick(control(v, "import-setup"))
            tryCompare(world, "snacks", ["Setup exported.", "Setup imported. Imported pairings are paused."])
            tryCompare(v, "busy", false)
        }

        function test_import_of_an_invalid_file() {
            storeAccount()
            const v = make("desktop")
            const path = setupFile("not-a-setup.json")
            Harness.writeDetailFile("not-a-setup.json", 12, Harness.nowMs)
            Harness.answerNextFile(path)
            ignoreWarning(/The setup import failed/)
            mouseClick(control(v, "import-setup"))
            tryCompare(Sheets.openSheets, "length", 1)
            Sheets.openSheets[0].close(true)
            tryVerify(function () { return world.snacks.length === 1 })
            verify(world.snacks[0].startsWith("That file is not a valid Wendlemark setup"),
                   world.snacks[0])
            tryCompare(v, "busy", false)
            // Nothing on the device changed.
            compare(Accounts.ids.length, 1)
            compare(Accounts.ids[0], "a1")
        }

        // Leaving mid-export: the message is still shown.
        function test_leaving_mid_export_still_snacks() {
            const v = make("desktop")
            Harness.holdNextFile()
            mouseClick(control(v, "export-setup"))
            tryCompare(Harness, "filesHeld", 1)
            wideStack.clear(StackView.Immediate)
            v.destroy()
            wait(0)
            verify(Harness.answerHeldFile(setupFile("left-setup.json")))
            tryCompare(world, "snacks", ["Setup exported."])
        }

        function test_setup_code_row_pushes_the_page_data() {
            return [{ tag: "desktop" }, { tag: "compact" }]
        }
        function test_setup_code_row_pushes_the_page(data) {
            const v = make(data.tag)
            mouseClick(control(v, "setup-code"))
            const page = pushedPage(data.tag)
            verify(page !== v)
            compare(page.objectName, "setup-code-screen")
            // Nothing happens when it closes.
            page.backAction()
            settled(stackOf(data.tag))
            compare(world.snacks, [])
            compare(saves.count, 0)
        }

        // --- Home frame -----------------------------------------------------

        function test_home_tab_retap_scrolls_settings_to_top() {
            const home = createTemporaryObject(homeComponent, narrowStack)
            narrowStack.push(home, {}, StackView.Immediate)
            Harness.waitForFrame(home)
            home.select("settings")
            const list = tryFindList(home)
            verify(list.contentHeight > list.height)
            list.contentY = 300
            home.select("settings")
            tryCompare(list, "contentY", list.originY)
            compare(home.section, "settings")
        }

        function tryFindList(home) {
            let list = null
            tryVerify(function () {
                list = findChild(home, "settings-compact")
                return list !== null
            })
            Harness.waitForFrame(list)
            return list
        }
    }

    Component {
        id: homeComponent
        HomeScreen {}
    }
}
