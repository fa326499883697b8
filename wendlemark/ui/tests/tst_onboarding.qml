import QtQuick
import QtTest
import Wendlemark.Harness
import Wendlemark.Kit
import Wendlemark.Screens
import Wendlemark.State

Item {
    id: container
    width: 1080
    height: 700

    Component {
        id: onboardingScreen
        OnboardingScreen {
            anchors.fill: parent
        }
    }

    Component {
        id: feedComponent
        ImageFeedScanner {}
    }

    Component {
        id: rootApp
        WendlemarkApp {
            anchors.fill: parent
        }
    }

    SignalSpy {
        id: doneSpy
        signalName: "done"
    }

    TestCase {
        name: "OnboardingScreen"
        when: windowShown

        readonly property int tooLarge: 2 * 1024 * 1024 + 1

        function init() {
            failOnWarning(/./)
            Harness.reset()
            HomeForms.opensSheets = false
        }

        function start() {
            const screen = createTemporaryObject(onboardingScreen, container)
            doneSpy.clear()
            doneSpy.target = screen
            return screen
        }

        function startRoot() {
            return createTemporaryObject(rootApp, container, { model: Harness.createRootModel() })
        }

        function button(screen, key) {
            return findChild(screen, "onboarding-" + key)
        }

        function errorText(screen) {
            const error = findChild(screen, "onboarding-error")
            return error.visible ? error.text : ""
        }

        // The demo's setup as a file's text, the device reset after.
        function setupText() {
            Harness.loadDemo()
            const exported = Setup.exportDocument()
            Harness.reset()
            // The bridge answers with a map, whose keys the tools cannot see.
            verify(exported.ok, exported.error) // qmllint disable type
            return JSON.stringify(exported.value)
        }

        function test_busyIgnoresEveryButton() {
            const screen = start()
            Harness.holdNextFile()
            mouseClick(button(screen, "open-setup"))
            tryCompare(Harness, "filesHeld", 1)
            compare(screen.busy, true)
            compare(button(screen, "open-setup").text, "Opening setup...")
            for (const key of ["get-started", "scan-code", "open-setup"]) {
                compare(button(screen, key).enabled, false, key)
                compare(button(screen, key).opacity, 0.5, key)
                mouseClick(button(screen, key))
            }
            wait(20)
            compare(Harness.filesAsked, 1)
            compare(doneSpy.count, 0)
            compare(Settings.value.onboardingCompleted, false)

            verify(Harness.answerHeldFile(""))
            tryCompare(screen, "busy", false)
            compare(button(screen, "open-setup").text, "Open existing setup")
            for (const key of ["get-started", "scan-code", "open-setup"])
                compare(button(screen, key).enabled, true, key)
            compare(errorText(screen), "")
        }

        function test_cancelledDialogClearsAnEarlierError() {
            const screen = start()
            Harness.writeDetailFile("big.json", tooLarge, Harness.nowMs)
            Harness.answerNextFile(Harness.detailFolder() + "/big.json")
            mouseClick(button(screen, "open-setup"))
            tryVerify(function () { return errorText(screen) !== "" })

            Harness.answerNextFile("")
            mouseClick(button(screen, "open-setup"))
            // Cleared as the import starts, and nothing new once cancelled.
            compare(errorText(screen), "")
            tryCompare(screen, "busy", false)
            compare(errorText(screen), "")
            compare(Harness.filesAsked, 2)
        }

        function test_tooLargeFile_data() {
            return [
                { tag: "English", language: "en",
                  text: "That file is not a valid Wendlemark setup: Setup file exceeds 2 MiB" },
                { tag: "German", language: "de",
                  text: "Die Datei ist keine gültige Wendlemark-Konfiguration." }
            ]
        }

        function test_tooLargeFile(row) {
            Harness.setLanguage(row.language)
            const before = Harness.storedDigest()
            const screen = start()
            Harness.writeDetailFile("big.json", tooLarge, Harness.nowMs)
            Harness.answerNextFile(Harness.detailFolder() + "/big.json")
            mouseClick(button(screen, "open-setup"))
            tryCompare(screen, "busy", false)
            compare(errorText(screen), row.text)
            compare(Harness.storedDigest(), before)
            compare(doneSpy.count, 0)
        }

        function test_unreadableFileShowsThePermissionText_data() {
            return [
                { tag: "English", language: "en",
                  text: "That file could not be read. Check its permissions." },
                { tag: "German", language: "de",
                  text: "Die Datei konnte nicht gelesen werden. Prüfen Sie die Zugriffsrechte." }
            ]
        }

        function test_unreadableFileShowsThePermissionText(row) {
            if (Harness.readsEveryFile())
                skip("Running as root, which reads any file: SetupActionsTest covers this "
                     + "with the file read unprivileged")
            // (The demo's export resets the device, its language included.)
            const path = Harness.writeSetupFile("locked.json", setupText())
            Harness.setLanguage(row.language)
            verify(Harness.setFileReadable(path, false))
            const screen = start()
            Harness.answerNextFile(path)
            mouseClick(button(screen, "open-setup"))
            tryCompare(screen, "busy", false)
            compare(errorText(screen), row.text)
            compare(Settings.value.onboardingCompleted, false)
        }

        // The scanner page as the root pushes it, reading pictures.
        function startScanning(app) {
            const screen = app.pageStack.currentItem
            const camera = createTemporaryObject(feedComponent, container)
            screen.scannerProperties = { scanner: camera }
            mouseClick(button(screen, "scan-code"))
            tryCompare(app.pageStack, "depth", 2)
            tryCompare(app.pageStack, "busy", false)
            compare(screen.busy, false)
            return camera
        }

        function test_scannerFileChoiceOpensTheSameDialog() {
            const app = startRoot()
            const screen = app.pageStack.currentItem
            Harness.answerNextFile("")
            mouseClick(button(screen, "open-setup"))
            tryCompare(screen, "busy", false)
            const fromButton = Harness.lastFileDialog

            startScanning(app)
            Harness.holdNextFile()
            mouseClick(findChild(app.pageStack.currentItem, "scan-open-file"))
            tryCompare(app.pageStack, "depth", 1)
            tryCompare(app.pageStack, "busy", false)
            tryCompare(Harness, "filesHeld", 1)
            compare(Harness.filesAsked, 2)
            compare(Harness.lastFileDialog, fromButton)
            compare(fromButton.kind, "open")
            compare(screen.busy, true)
            verify(Harness.answerHeldFile(""))
            tryCompare(screen, "busy", false)
        }

        function test_aScannedCodeAppliedCompletesOnboarding() {
            Harness.loadDemo()
            const code = Setup.encodeCode(App.now())
            Harness.reset()
            // The bridge answers with a map, whose keys the tools cannot see.
            verify(code.ok, code.error) // qmllint disable type
            const app = startRoot()
            const camera = startScanning(app)
            tryCompare(camera, "status", CodeScanner.Scanning)
            camera.showCode(code.value, false)
            tryVerify(function () { return app.pageStack.currentItem.objectName === "homeScreen" })
            compare(app.pageStack.depth, 1)
            compare(app.pageStack.currentItem.initialSection, "pairings")
            compare(app.pageStack.currentItem.openAddAccount, false)
            compare(Settings.value.onboardingCompleted, true)
            compare(Pairings.ids.length, 6)
            for (const id of Pairings.ids)
                compare(Pairings.of(id).record.paused, true, id)
            compare(Harness.filesAsked, 0)
        }

        function test_cancelledScannerKeepsTheScreen() {
            const app = startRoot()
            const screen = app.pageStack.currentItem
            screen.error = "earlier"
            startScanning(app)
            mouseClick(findChild(app.pageStack.currentItem, "scan-cancel"))
            tryCompare(app.pageStack, "depth", 1)
            tryCompare(app.pageStack, "busy", false)
            wait(20)
            compare(app.pageStack.currentItem, screen)
            compare(screen.busy, false)
            // Only an import or an applied code clears the error.
            compare(screen.error, "earlier")
            compare(Harness.filesAsked, 0)
        }

        function test_importedFileOpensHomeOnPairings() {
            const path = Harness.writeSetupFile("setup.json", setupText())
            const app = startRoot()
            const screen = app.pageStack.currentItem
            compare(screen.objectName, "onboardingScreen")
            Harness.answerNextFile(path)
            mouseClick(button(screen, "open-setup"))
            tryVerify(function () { return app.pageStack.currentItem.objectName === "homeScreen" })
            compare(app.pageStack.currentItem.initialSection, "pairings")
            compare(app.pageStack.currentItem.openAddAccount, false)
            compare(Settings.value.onboardingCompleted, true)
            compare(Pairings.ids.length, 6)
            for (const id of Pairings.ids)
                compare(Pairings.of(id).record.paused, true, id)
        }

        function test_invalidScannedDocumentShowsItsMessage() {
            const screen = start()
            const document = JSON.parse(setupText())
            document.pairings[0].accountId = "nobody"
            screen.scanAction = function () {
                return Promise.resolve({ document: document, openFile: false })
            }
            mouseClick(button(screen, "scan-code"))
            tryVerify(function () { return errorText(screen) !== "" })
            compare(screen.busy, false)
            verify(errorText(screen).indexOf("That file is not a valid Wendlemark setup: ") === 0,
                   errorText(screen))
            compare(Settings.value.onboardingCompleted, false)
            compare(Pairings.ids.length, 0)
        }

        function test_getStartedLeavesWithAnErrorShown() {
            const app = startRoot()
            const screen = app.pageStack.currentItem
            Harness.writeDetailFile("big.json", tooLarge, Harness.nowMs)
            Harness.answerNextFile(Harness.detailFolder() + "/big.json")
            mouseClick(button(screen, "open-setup"))
            tryVerify(function () { return errorText(screen) !== "" })
            mouseClick(button(screen, "get-started"))
            tryVerify(function () { return app.pageStack.currentItem.objectName === "homeScreen" })
            compare(app.pageStack.currentItem.initialSection, "accounts")
            compare(app.pageStack.currentItem.openAddAccount, true)
        }

        function test_refusedSettingsWriteKeepsOnboarding() {
            const app = startRoot()
            const screen = app.pageStack.currentItem
            Harness.failSettingsWrites(true)
            ignoreWarning(/Completing onboarding failed/)
            mouseClick(button(screen, "get-started"))
            wait(20)
            compare(app.pageStack.currentItem, screen)
            compare(Settings.value.onboardingCompleted, false)
            compare(errorText(screen).split("\n").length, 1)
            verify(errorText(screen).indexOf("Save failed: ") === 0, errorText(screen))
            verify(errorText(screen).indexOf("settings are refused by the harness") > 0,
                   errorText(screen))

            // Once the write goes through, get started leaves.
            Harness.failSettingsWrites(false)
            mouseClick(button(screen, "get-started"))
            tryVerify(function () { return app.pageStack.currentItem.objectName === "homeScreen" })
            compare(app.pageStack.currentItem.initialSection, "accounts")
        }

        function test_aScreenGoneMeanwhileHearsNothing() {
            let screen = start()
            Harness.holdNextFile()
            mouseClick(button(screen, "open-setup"))
            tryCompare(Harness, "filesHeld", 1)
            screen.destroy()
            wait(0)
            Harness.writeDetailFile("big.json", tooLarge, Harness.nowMs)
            verify(Harness.answerHeldFile(Harness.detailFolder() + "/big.json"))
            // No callback into the destroyed screen (which would warn).
            wait(50)
        }

        function test_layoutGaps_data() {
            return [{ tag: "desktop", width: 1080, height: 700 },
                    { tag: "compact", width: 390, height: 844 }]
        }

        function test_layoutGaps(row) {
            container.width = row.width
            container.height = row.height
            const screen = start()
            Harness.waitForFrame(screen)
            const column = findChild(screen, "onboarding-column")
            compare(column.width, Math.min(460, row.width - 48))
            compare(column.x, (row.width - column.width) / 2)
            const logo = findChild(screen, "onboarding-logo")
            compare(logo.mapToItem(screen, 0, 0).y, 64)
            compare(logo.width, 38)
            const title = findChild(screen, "onboarding-title")
            compare(title.y - (logo.y + logo.height), 28)
            const body = findChild(screen, "onboarding-body")
            compare(body.y - (title.y + title.height), 14)
            const getStarted = button(screen, "get-started")
            const scanCode = button(screen, "scan-code")
            const openSetup = button(screen, "open-setup")
            for (const b of [getStarted, scanCode, openSetup])
                compare(b.height, 52)
            compare(scanCode.y - (getStarted.y + 52), 10)
            compare(openSetup.y - (scanCode.y + 52), 10)
            const description = findChild(screen, "onboarding-description")
            compare(description.y - (openSetup.y + 52), 16)
            const bottom = description.mapToItem(screen, 0, description.height).y
            compare(screen.height - bottom, 24 + screen.Metrics.bottomInset)
            container.width = 1080
            container.height = 700
        }
    }
}
