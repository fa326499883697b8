import QtQuick
import QtQuick.Controls
import QtTest
import Wendlemark.Harness
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.Screens
import Wendlemark.State

Item {
    id: container
    width: 420
    height: 760

    Component {
        id: feedComponent
        ImageFeedScanner {}
    }

    Component {
        id: stackComponent
        StackView {
            anchors.fill: parent
        }
    }

    Component {
        id: basePage
        Item {}
    }

    Component {
        id: scannerPage
        ScanSetupCodeScreen {}
    }

    Component {
        id: rootApp
        WendlemarkApp {
            anchors.fill: parent
        }
    }

    SignalSpy {
        id: closes
        signalName: "closed"
    }

    TestCase {
        name: "ScanSetupCodeScreen"
        when: windowShown

        property var stack: null
        property int pops: 0

        function init() {
            failOnWarning(/./)
            Harness.reset()
            closes.clear()
            pops = 0
        }

        // The page on a stack of its own, reading `feed` (the camera when
        // none is given); popping it is counted.
        function open(feed) {
            stack = createTemporaryObject(stackComponent, container)
            // A page below, for the scanner page to pop back to.
            stack.push(basePage, {}, StackView.Immediate)
            const page = stack.push(scannerPage, feed ? { scanner: feed } : {}, StackView.Immediate)
            const popDefault = page.popAction
            page.popAction = function () {
                ++pops
                popDefault()
            }
            closes.target = page
            Harness.waitForFrame(page)
            return page
        }

        function feed() {
            return createTemporaryObject(feedComponent, container)
        }

        function status(page) {
            return findChild(page, "scanStatus").text
        }

        function test_aForeignCodeIsReportedAndScanningGoesOn() {
            const camera = feed()
            const page = open(camera)
            compare(status(page), "LOOKING FOR A CODE")
            tryCompare(camera, "status", CodeScanner.Scanning)
            verify(findChild(page, "viewfinderCentreLine").visible)
            camera.showCode("https://example.org/setup", false)
            tryCompare(findChild(page, "scanStatus"), "text", "NOT A WENDLEMARK SETUP CODE")
            // A frame without a code changes nothing.
            const read = camera.framesRead
            camera.showNothing()
            tryVerify(function () { return camera.framesRead > read })
            compare(status(page), "NOT A WENDLEMARK SETUP CODE")
            compare(stack.currentItem, page)
            compare(closes.count, 0)
            compare(pops, 0)
            // Scanning goes on: an expired code is told as such.
            const code = Setup.encodeCode(App.now()).value
            Harness.setNow(App.now() + 300000)
            camera.showCode(code, false)
            tryCompare(findChild(page, "scanStatus"), "text", "THIS SETUP CODE HAS EXPIRED")
            compare(closes.count, 0)
        }

        function test_aValidCodeClosesThePageOnceWithItsSetup() {
            const camera = feed()
            const page = open(camera)
            tryCompare(camera, "status", CodeScanner.Scanning)
            // The bridge answers with a map, whose keys the tools cannot see.
            const code = Setup.encodeCode(App.now()).value // qmllint disable type
            // The light theme's code: light modules on a dark square.
            camera.showCode(code, true)
            tryCompare(closes, "count", 1)
            compare(status(page), "CODE FOUND")
            const result = closes.signalArguments[0][0]
            compare(result.openFile, false)
            compare(JSON.stringify(result.document), JSON.stringify(Setup.decodeCode(code, App.now()).value))
            compare(pops, 1)
            // A capture that comes while the page closes is ignored.
            page._onDetect(["https://example.org"])
            page._onDetect([code])
            compare(closes.count, 1)
            compare(pops, 1)
            compare(status(page), "CODE FOUND")
        }

        function test_cancelClosesWithoutAValueAndTheFileChoiceAsksForTheFile() {
            let page = open(feed())
            mouseClick(findChild(page, "scan-cancel"))
            compare(closes.count, 1)
            compare(closes.signalArguments[0][0], undefined)
            compare(pops, 1)
            // One close, however often pressed.
            page.close({ openFile: true })
            compare(closes.count, 1)

            closes.clear()
            pops = 0
            page = open(feed())
            mouseClick(findChild(page, "scan-open-file"))
            compare(closes.count, 1)
            const result = closes.signalArguments[0][0]
            compare(result.openFile, true)
            compare(result.document, undefined)
            compare(pops, 1)
        }

        function test_aCameraThatCannotBeUsedLeavesTheRestOfThePage_data() {
            return [
                { tag: "permission refused", error: "permissionDenied",
                  text: L10n.cameraPermissionError },
                { tag: "failed to start", error: "other", text: L10n.cameraUnavailableError }
            ]
        }
        function test_aCameraThatCannotBeUsedLeavesTheRestOfThePage(data) {
            const camera = feed()
            const page = open(camera)
            camera.failWith(data.error, "refused")
            const problem = findChild(page, "cameraProblem")
            tryCompare(problem, "visible", true)
            compare(problem.text, data.text)
            compare(findChild(page, "cameraView").active, false)
            for (const name of ["scanTitle", "scanHelp", "scanStatus", "scan-cancel", "scan-open-file"])
                verify(findChild(page, name).visible, name)
            compare(findChild(page, "scanTitle").text, L10n.scanSetupCodeTitle)
            compare(findChild(page, "scanHelp").text, L10n.scanSetupCodeHelp)
            // Nothing is looked for: no status and no scan line over the
            // text that stands in for the camera.
            compare(status(page), "")
            compare(findChild(page, "viewfinderCentreLine").visible, false)
            mouseClick(findChild(page, "scan-open-file"))
            compare(closes.signalArguments[0][0].openFile, true)
        }

        function test_theCameraHereIsUnavailable() {
            const page = open(null)
            const problem = findChild(page, "cameraProblem")
            tryCompare(problem, "visible", true)
            compare(problem.text, L10n.cameraUnavailableError)
            compare(page.scanner.error, CodeScanner.Other)
        }

        function test_thePageDrawsDarkInBothThemes() {
            Harness.setThemeMode("light")
            const page = open(feed())
            compare(page.colors, NativeColors.dark)
            compare(String(page.color), String(NativeColors.dark.panel))
            compare(String(findChild(page, "viewfinderGround").color), "#191919")
            const line = findChild(page, "viewfinderCentreLine")
            compare(line.y, 134)
            compare(line.opacity, 0.35)
            const finder = findChild(page, "viewfinder")
            compare(finder.width, 268)
            compare(finder.height, 268)
        }

        // Whoever opens the page through the root's page stack gets its
        // value once it is gone.
        function test_thePageStackHandsTheResultOn() {
            Harness.completeOnboarding()
            const model = Harness.createRootModel()
            const app = createTemporaryObject(rootApp, container, { model: model })
            const camera = feed()
            const answers = []
            model.pages.open("qrc:/Wendlemark/Screens/setup/ScanSetupCodeScreen.qml",
                             { scanner: camera }, function (answer) { answers.push(answer) })
            compare(app.pageStack.depth, 2)
            tryCompare(camera, "status", CodeScanner.Scanning)
            camera.showCode(Setup.encodeCode(App.now()).value, false)
            tryCompare(answers, "length", 1)
            compare(answers[0].ok, true)
            compare(answers[0].value.openFile, false)
            verify(answers[0].value.document.accounts !== undefined)
            tryCompare(app.pageStack, "depth", 1)

            model.pages.open("qrc:/Wendlemark/Screens/setup/ScanSetupCodeScreen.qml",
                             { scanner: feed() }, function (answer) { answers.push(answer) })
            tryCompare(app.pageStack, "busy", false)
            mouseClick(findChild(app.pageStack.currentItem, "scan-cancel"))
            tryCompare(answers, "length", 2)
            compare(answers[1].ok, true)
            compare(answers[1].value, undefined)
        }
    }
}
