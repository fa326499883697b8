import QtQuick
import QtQuick.Controls
import QtTest
import Wendlemark.Harness
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.Screens
import Wendlemark.State

// The setup code page: countdown, renewal, the too-large and failed setups,
// and the setup file export.
Item {
    id: container
    width: 1080
    height: 700

    Component {
        id: snackComponent
        SnackBars {}
    }
    Component {
        id: pageComponent
        SetupCodeScreen {
            anchors.fill: parent
        }
    }

    TestCase {
        name: "SetupCode"
        when: windowShown

        property SetupCodeScreen page: null
        property var said: []
        // The real clock moves the tick; the fixture's clock tells the time.
        readonly property int tickWait: 3000

        function open() {
            page = createTemporaryObject(pageComponent, container)
            verify(page)
            said = []
            page.messenger = { show: function (text) { said.push(text) } }
            Harness.waitForFrame(page)
            return page
        }
        function countdown() { return findChild(page, "setup-code-countdown") }
        function exportAction() { return findChild(page, "setup-code-export") }
        function qr() { return findChild(page, "setup-code-qr") }
        function ruleCount() {
            let n = 0
            for (const id of Pairings.ids)
                n += Pairings.of(id).rules.count
            return n
        }
        function summaryOf(rules) {
            return L10n.setupCodeSummary(L10n.accountCount(Accounts.ids.length),
                                         L10n.pairingCount(Pairings.ids.length),
                                         L10n.filterRuleCount(rules))
        }
        // `count` rules on the demo's idle pairing, each with a pattern of
        // its own that compresses badly.
        function fillRules(count) {
            let seed = 12345
            const records = []
            for (let i = 0; i < count; ++i) {
                let pattern = "folder-"
                for (let k = 0; k < 24; ++k) {
                    seed = (seed * 1103515245 + 12345) % 2147483648
                    pattern += "0123456789abcdef"[seed % 16]
                }
                records.push({ id: "r" + i, pairingId: "photos", position: i,
                               rule: { action: "exclude", pattern: pattern + "/**",
                                       target: "files", enabled: true } })
            }
            const result = Pairings.of("photos").replaceRules(records)
            verify(result.ok, result.error)
        }

        function cleanup() {
            container.width = 1080
            container.height = 700
        }

        function init() {
            failOnWarning(/./)
            Harness.reset()
            Harness.loadDemo()
        }

        function test_codeCountdownAndRenewal() {
            const start = Harness.nowMs
            open()
            const controller = page.controller
            compare(controller.mode, "code")
            compare(controller.expiresAtMs, start + 300000)
            compare(countdown().text, "EXPIRES IN 5:00")
            compare(findChild(page, "screen-header-title").text, "Setup code")
            compare(page.controller.summary, summaryOf(ruleCount()))
            // The code shown carries this setup and decodes until its expiry.
            compare(qr().text, controller.code)
            verify(qr().moduleCount > 0)
            const decoded = Setup.decodeCode(controller.code, Harness.nowMs)
            // The bridge answers with a map, whose keys the tools cannot see.
            verify(decoded.ok, decoded.error) // qmllint disable type
            compare(decoded.value.pairings.length, Pairings.ids.length)
            compare(qr().Accessible.name, "Setup code")

            Harness.setNow(start + 400)
            tryCompare(countdown(), "text", "EXPIRES IN 4:59", tickWait)
            Harness.setNow(start + 238000)
            tryCompare(countdown(), "text", "EXPIRES IN 1:02", tickWait)

            // With 0.5 s left the countdown reads 0:00; at the expiry a new
            // code with a new period of 300 s.
            const first = controller.code
            Harness.setNow(start + 299500)
            tryCompare(countdown(), "text", "EXPIRES IN 0:00", tickWait)
            compare(controller.generation, 1)
            Harness.setNow(start + 300000)
            tryCompare(controller, "generation", 2, tickWait)
            verify(controller.code !== first)
            compare(qr().text, controller.code)
            compare(controller.expiresAtMs, start + 600000)
            Harness.setNow(start + 300400)
            tryCompare(countdown(), "text", "EXPIRES IN 4:59", tickWait)
            // The earlier code stays acceptable until its own expiry.
            verify(Setup.decodeCode(first, start + 299999).ok)
        }

        // Everything the page says shows without scrolling in the smallest
        // window (the credentials note beside the code) and at the usual
        // size (under it); where the page must scroll (a code too large
        // for the window), its scroll bar shows.
        function test_theNoteShowsWithTheCode_data() {
            return [
                { tag: "860 x 560", width: 860, height: 560, beside: true },
                { tag: "1080 x 700", width: 1080, height: 700, beside: false },
            ]
        }
        function test_theNoteShowsWithTheCode(data) {
            container.width = data.width
            container.height = data.height
            open()
            compare(page.controller.mode, "code")
            const body = findChild(page, "setup-code-body")
            const note = findChild(page, "setup-code-note")
            const area = body.mapToItem(null, 0, 0, body.width, body.height)
            const inView = function (item) {
                const r = item.mapToItem(null, 0, 0, item.width, item.height)
                return r.y >= area.y - 0.5 && r.y + r.height <= area.y + area.height + 0.5
                        && r.x >= area.x - 0.5 && r.x + r.width <= area.x + area.width + 0.5
            }
            compare(body.contentY, 0)
            for (const item of [qr(), countdown(), note])
                verify(inView(item), item.objectName + " in view")
            const code = qr().mapToItem(null, 0, 0, qr().width, qr().height)
            const said = note.mapToItem(null, 0, 0, note.width, note.height)
            if (data.beside) {
                verify(said.x >= code.x + code.width + 24, "the note beside the code")
                verify(said.y < code.y + code.height, "the note beside the code")
            } else {
                verify(said.y >= code.y + code.height, "the note under the code")
            }
            verify(!body.interactive || body.contentHeight <= body.height + 1)
            compare(body.ScrollBar.vertical.policy, ScrollBar.AlwaysOff)

            // A window too short even for the code alone scrolls, and says so.
            container.height = 430
            tryVerify(function () { return body.contentHeight > body.height + 1 })
            compare(body.ScrollBar.vertical.policy, ScrollBar.AlwaysOn)
        }

        function test_changesWaitForTheRenewal() {
            const start = Harness.nowMs
            open()
            const controller = page.controller
            const rules = ruleCount()
            const code = controller.code
            fillRules(rules + 1)
            const now = ruleCount()
            Harness.setNow(start + 120000)
            tryCompare(countdown(), "text", "EXPIRES IN 3:00", tickWait)
            compare(controller.code, code)
            compare(controller.summary, summaryOf(rules))
            Harness.setNow(start + 300000)
            tryCompare(controller, "generation", 2, tickWait)
            compare(controller.summary, summaryOf(now))
            const decoded = Setup.decodeCode(controller.code, Harness.nowMs)
            // The bridge answers with a map, whose keys the tools cannot see.
            verify(decoded.ok, decoded.error) // qmllint disable type
        }

        function test_tooLargeForACode() {
            fillRules(190)
            const start = Harness.nowMs
            open()
            compare(page.controller.mode, "tooLarge")
            verify(!countdown().visible)
            verify(!qr().visible)
            const tooLarge = findChild(page, "setup-too-large")
            verify(tooLarge.visible)
            compare(tooLarge.text, L10n.setupTooLarge)
            verify(exportAction().enabled)
            // Renewed in the background: once small enough, a code again.
            fillRules(2)
            Harness.setNow(start + 300000)
            tryCompare(page.controller, "mode", "code", tickWait)
            verify(countdown().visible)
            verify(!tooLarge.visible)
        }

        function test_aSetupThatFailsToExportShowsItsMessage() {
            ignoreWarning(/The setup code could not be built/)
            fillRules(201)  // over the limit of a setup document
            const start = Harness.nowMs
            open()
            compare(page.controller.mode, "error")
            const error = findChild(page, "setup-code-error")
            verify(error.visible)
            verify(error.text.indexOf("That setup file was rejected: ") === 0, error.text)
            verify(!qr().visible)
            verify(!countdown().visible)
            verify(exportAction().enabled)
            verify(findChild(page, "screen-header-back").enabled)
            // Tried again every 300 s.
            fillRules(3)
            Harness.setNow(start + 300000)
            tryCompare(page.controller, "mode", "code", tickWait)
            verify(!error.visible)
        }

        function test_twoPressesStartOneExport() {
            open()
            const action = exportAction()
            compare(action.label, "Export a setup file instead")
            Harness.holdNextFile()
            mouseClick(action)
            mouseClick(action)
            compare(Harness.filesAsked, 1)
            compare(Harness.lastFileDialog.kind, "save")
            compare(action.label, "Opening...")
            verify(!action.enabled)
            verify(Harness.answerHeldFile(Harness.detailFolder() + "/setup.json"))
            tryCompare(action, "label", "Export a setup file instead")
            verify(action.enabled)
            compare(said, ["Setup exported."])

            // A cancelled dialog says nothing.
            Harness.answerNextFile("")
            mouseClick(action)
            tryCompare(action, "enabled", true)
            compare(Harness.filesAsked, 2)
            compare(said, ["Setup exported."])

            // A failed write says why.
            Harness.answerNextFile(Harness.detailFolder() + "/missing/setup.json")
            mouseClick(action)
            tryCompare(said, "length", 2)
            compare(said[1], "That file could not be read.")
            verify(action.enabled)
        }

        // The export's message stands above the page's footer, not over
        // the export action, at the usual and at the smallest size.
        function test_theMessageStandsAboveTheFooter_data() {
            return [{ tag: "1080 x 700", width: 1080, height: 700 },
                    { tag: "860 x 560", width: 860, height: 560 }]
        }
        function test_theMessageStandsAboveTheFooter(data) {
            container.width = data.width
            container.height = data.height
            const snacks = createTemporaryObject(snackComponent, container)
            const before = Messenger.host
            Messenger.host = snacks
            open()
            page.messenger = Messenger
            Harness.answerNextFile(Harness.detailFolder() + "/setup.json")
            const action = exportAction()
            mouseClick(action)
            const text = findChild(snacks, "snackText")
            tryVerify(function () { return text !== null && text.visible && text.text !== "" })
            compare(text.text, "Setup exported.")
            const box = text.parent.parent
            const bar = box.mapToItem(null, 0, 0, box.width, box.height)
            const foot = action.parent.mapToItem(null, 0, 0, action.parent.width,
                                                 action.parent.height)
            Messenger.host = before
            verify(bar.y + bar.height <= foot.y, "the message " + bar.y + ".." + (bar.y + bar.height)
                   + " above the footer at " + foot.y)
        }

        function test_theMessageOutlivesThePage() {
            open()
            const messages = said
            Harness.holdNextFile()
            mouseClick(exportAction())
            compare(Harness.filesHeld, 1)
            page.destroy()
            wait(0)
            verify(Harness.answerHeldFile(Harness.detailFolder() + "/later.json"))
            tryCompare(messages, "length", 1)
            compare(messages[0], "Setup exported.")
        }

        function test_germanTexts() {
            Harness.setLanguage("de")
            open()
            const subtitle = page.controller.summary
            verify(subtitle.indexOf("Scannen Sie diesen Code auf dem anderen Gerät, um 7 Konten, ") === 0,
                   subtitle)
            compare(countdown().text, "LÄUFT AB IN 5:00")
            compare(findChild(page, "screen-header-title").text, L10n.setupCodeTitle)
            // A change of language redraws the summary.
            Harness.setLanguage("en")
            verify(page.controller.summary.indexOf("Scan this from the other device to copy 7 accounts, ") === 0,
                   page.controller.summary)
        }

        function test_theTickRunsOnlyWhileShown() {
            const start = Harness.nowMs
            open()
            verify(page.controller.active)
            page.visible = false
            verify(!page.controller.active)
            Harness.setNow(start + 300000)
            wait(1100)
            compare(page.controller.generation, 1)
            // Shown again: renewed at once.
            page.visible = true
            compare(page.controller.generation, 2)
        }
    
        // Dark modules on a light square in either theme: of the page's ink
        // and background, the lighter is the square.
        function test_qrColoursInBothThemes_data() {
            return [{ tag: "light", dark: false }, { tag: "dark", dark: true }]
        }
        function test_qrColoursInBothThemes(data) {
            Harness.setMotion(false)
            Harness.setSystemDark(data.dark)
            open()

            const palette = data.dark ? NativeColors.dark : NativeColors.light
            compare(NativeColors.current, palette)
            const ground = String(data.dark ? palette.ink : palette.canvasBase)
            const module = String(data.dark ? palette.canvasBase : palette.ink)
            verify(Qt.color(ground).hslLightness > Qt.color(module).hslLightness)
            const item = qr()
            if (Harness.devicePixelRatio(item) !== 1)
                skip("read at logical pixels")
            const n = item.moduleCount
            verify(n > 21)
            const side = item.width
            const m = Math.floor((side - 28) / n)
            verify(m >= 2, m)
            const offset = Math.floor((side - m * n) / 2)
            // On whole pixels of the window.
            const at = item.mapToItem(null, 0, 0)
            compare(at.x, Math.round(at.x))
            compare(at.y, Math.round(at.y))
            compare(Harness.pixel(item, 1, 1), ground)
            compare(Harness.pixel(item, side - 2, side - 2), ground)
            compare(Harness.pixel(item, offset - 1, offset), ground)
            // The finder pattern's dark outer ring, then its light ring.
            compare(Harness.pixel(item, offset, offset), module)
            compare(Harness.pixel(item, offset + m * 6, offset + m * 6), module)
            compare(Harness.pixel(item, offset + m, offset + m), ground)
        }

        // The most rules whose setup still fits a code: the largest code the
        // page shows.
        function fillToTheLargestCode() {
            let count = 0
            for (const step of [32, 8, 2, 1]) {
                for (;;) {
                    fillRules(count + step)
                    const encoded = Setup.encodeCode(Harness.nowMs)
                    if (!encoded.ok || encoded.value === undefined)
                        break
                    count += step
                }
            }
            fillRules(count)
        }

        // A phone reads a code off a monitor when each module is 2 device
        // pixels or more: the largest code at 1× makes its square larger
        // than 232 for that, whole on the page, in the wide and the compact
        // window, and reads back.
        function test_theLargestCodeHasModulesOfTwoPixels_data() {
            return [{ tag: "wide", width: 1080, height: 700 },
                    { tag: "compact", width: 390, height: 700 }]
        }
        function test_theLargestCodeHasModulesOfTwoPixels(data) {
            container.width = data.width
            container.height = data.height
            Harness.setMotion(false)
            fillToTheLargestCode()
            open()
            compare(page.controller.mode, "code")
            const item = qr()
            compare(item.moduleCount, 149)
            verify(Math.floor((item.width - 2 * item.margin) / item.moduleCount) >= 2,
                   item.width + " px for " + item.moduleCount + " modules")
            compare(item.width, item.height)
            const box = item.mapToItem(page, 0, 0, item.width, item.height)
            verify(box.x >= 0 && box.x + box.width <= page.width, JSON.stringify(box))
            compare(Harness.readCodes(page), [page.controller.code])
        }
        // The page as the window draws it, read by a plain QR reader, which
        // knows only dark modules on a light ground: the largest code, in
        // either theme (CTest runs this again at 1.5 and 2 device pixels per
        // pixel).
        function test_theLargestCodeScansInBothThemes_data() {
            return [{ tag: "light", dark: false }, { tag: "dark", dark: true }]
        }
        function test_theLargestCodeScansInBothThemes(data) {
            Harness.setMotion(false)
            Harness.setSystemDark(data.dark)
            fillToTheLargestCode()
            open()
            compare(page.controller.mode, "code")
            const code = page.controller.code
            verify(code.length > 1900, code.length)
            verify(code.length <= 2000, code.length)
            const item = qr()
            compare(item.text, code)
            // Version 33: 149 modules, a whole number of device pixels each.
            compare(item.moduleCount, 149)
            compare(Harness.readCodes(page), [code])
            // And it is the setup.
            const decoded = Setup.decodeCode(Harness.readCodes(page)[0], Harness.nowMs)
            verify(decoded.ok, decoded.error)
            compare(decoded.value.pairings.length, Pairings.ids.length)
        }
    }
}
