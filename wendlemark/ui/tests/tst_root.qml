import QtQuick
import QtQuick.Controls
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
        id: rootApp
        WendlemarkApp {
            anchors.fill: parent
        }
    }

    SignalSpy {
        id: screenChanges
        signalName: "screenChanged"
    }

    TestCase {
        name: "WendlemarkApp"
        when: windowShown

        function init() {
            failOnWarning(/./)
            Harness.reset()
            // The frame's tests count the forms asked for; the sheets
            // themselves have their own tests.
            HomeForms.opensSheets = false
        }

        function start() {
            const model = Harness.createRootModel()
            screenChanges.clear()
            screenChanges.target = model
            return createTemporaryObject(rootApp, container, { model: model })
        }

        function screen(app) {
            return app.pageStack.currentItem
        }

        function test_getStartedOpensAccountsAndAddsAnAccountOnce() {
            const accountFormsBefore = HomeForms.accountFormOpens
            const app = start()
            compare(screen(app).objectName, "onboardingScreen")
            mouseClick(findChild(app, "onboarding-get-started"))
            tryVerify(function () { return screen(app).objectName === "homeScreen" })
            compare(screen(app).initialSection, "accounts")
            compare(screen(app).openAddAccount, true)
            tryCompare(HomeForms, "accountFormOpens", accountFormsBefore + 1)
            // One pick for both changes: never home on pairings in between.
            compare(screenChanges.count, 1)
            compare(app.pageStack.depth, 1)
        }

        function test_restartOpensPairings() {
            let app = start()
            mouseClick(findChild(app, "onboarding-get-started"))
            tryVerify(function () { return screen(app).objectName === "homeScreen" })
            app.destroy()
            app = start()
            compare(screen(app).objectName, "homeScreen")
            compare(screen(app).initialSection, "pairings")
            compare(screen(app).openAddAccount, false)
        }

        function test_importCompletesOnboardingToPairings() {
            const app = start()
            Harness.completeOnboarding()
            tryVerify(function () { return screen(app).objectName === "homeScreen" })
            compare(screen(app).initialSection, "pairings")
            compare(screen(app).openAddAccount, false)
        }

        function test_systemAppearanceFlipsThePaletteHalfWay() {
            const app = start()
            compare(NativeColors.current, NativeColors.light)
            Harness.setSystemDark(true)
            compare(Theme.dark, true)
            Theme.seek(0.49)
            compare(NativeColors.current, NativeColors.light)
            // The window colour blends meanwhile.
            verify(!Qt.colorEqual(Theme.blended.canvasBase, NativeColors.light.canvasBase))
            verify(!Qt.colorEqual(Theme.blended.canvasBase, NativeColors.dark.canvasBase))
            Theme.seek(0.5)
            compare(NativeColors.current, NativeColors.dark)
            Theme.seek(1)
            compare(Theme.blended.canvasBase, NativeColors.dark.canvasBase)
        }

        function test_themeSettingAnimatesOver200ms() {
            const app = start()
            Harness.setThemeMode("dark")
            tryCompare(Theme, "dark", true)
            verify(Theme.fraction < 1)
            compare(NativeColors.current, NativeColors.light)
            tryCompare(Theme, "fraction", 1, 1000)
            compare(NativeColors.current, NativeColors.dark)
        }

        function test_firstThemeIsNotAnimated() {
            Harness.setThemeMode("dark")
            const app = start()
            compare(Theme.fraction, 1)
            compare(NativeColors.current, NativeColors.dark)
        }

        function notice(app) {
            return findChild(app, "updateNotice")
        }

        function startWithRelease() {
            Harness.completeOnboarding()
            Harness.setRelease("2.1.0")
            const app = start()
            tryVerify(function () { return notice(app) !== null && notice(app).opened })
            return app
        }

        function test_updateNoticeTexts_data() {
            return [
                { tag: "en", language: "system", later: "Later", title: "Update available",
                  message: "Wendlemark 2.1.0 is ready to download." },
                { tag: "de", language: "de", later: "Später" },
                { tag: "ja", language: "ja", later: "後で" }
            ]
        }
        function test_updateNoticeTexts(data) {
            Harness.setLanguage(data.language)
            const app = startWithRelease()
            const dialog = notice(app)
            compare(findChild(dialog, "update-later").text, data.later)
            if (data.title) {
                compare(dialog.title, data.title)
                compare(dialog.message, data.message)
                compare(findChild(dialog, "update-whats-new").text, "What's new")
                compare(findChild(dialog, "update-download").text, "Download")
            }
            compare(Harness.updateChecks, 1)
        }

        function test_laterCloses() {
            const app = startWithRelease()
            mouseClick(findChild(notice(app), "update-later"))
            tryCompare(notice(app), "visible", false)
            compare(Harness.openedUrls, [])
        }

        function test_whatsNewOpensTheNotesAndStays() {
            const app = startWithRelease()
            mouseClick(findChild(notice(app), "update-whats-new"))
            compare(Harness.openedUrls, ["https://example.com/releases/2.1.0"])
            wait(50)
            compare(notice(app).opened, true)
        }

        function test_downloadClosesThenOpensTheInstaller() {
            const app = startWithRelease()
            const dialog = notice(app)
            let openWhenRecorded = null
            const record = function () { openWhenRecorded = dialog.opened }
            Harness.openedUrlsChanged.connect(record)
            mouseClick(findChild(dialog, "update-download"))
            Harness.openedUrlsChanged.disconnect(record)
            compare(Harness.openedUrls, ["https://downloads.example.com/wendlemark-2.1.0.AppImage"])
            compare(openWhenRecorded, false)
            tryCompare(dialog, "visible", false)
        }

        function test_noDialog_data() {
            return [
                { tag: "no newer release", setUp: function () {} },
                { tag: "failing check", setUp: function () { Harness.setUpdateFails(true) } },
                { tag: "no version", setUp: function () { Harness.setVersion("") } }
            ]
        }
        function test_noDialog(data) {
            Harness.completeOnboarding()
            data.setUp()
            const app = start()
            Harness.waitForFrame(app)
            wait(100)
            // Not even made.
            compare(notice(app), null)
            compare(screen(app).objectName, "homeScreen")
        }

        function test_pushedPagesAnswerWhenPopped() {
            Harness.completeOnboarding()
            const app = start()
            const pages = app.model.pages
            Harness.pushPage("qrc:/Wendlemark/Screens/home/HomeScreen.qml", { initialSection: "accounts" })
            compare(app.pageStack.depth, 2)
            compare(screen(app).initialSection, "accounts")
            compare(pages.depth, 1)
            compare(Harness.pagesPopped, 0)
            pages.pop()
            tryCompare(pages, "depth", 0)
            compare(app.pageStack.depth, 1)
            tryCompare(Harness, "pagesPopped", 1)
        }

        // What the home actions open over the root as soon as it is shown:
        // the detail page with its edit and filter actions, the filter
        // manager above it and the preview sheet; each answers once gone.
        function test_homeActionsOpenTheirPagesAndSheetsOverTheRoot() {
            Harness.completeOnboarding()
            Harness.loadDemo()
            const app = start()
            const home = screen(app)
            let previewed
            HomeActions.preview(home, "photos", function (result) { previewed = result })
            tryVerify(function () { return Harness.hasRun("photos") })
            verify(Harness.endRunWithPlan("photos", 3))
            tryVerify(function () { return Sheets.openSheets.length === 1 })
            compare(findChild(Sheets.openSheets[0].content, "preview-rows").count, 3)
            tryVerify(function () { return Sheets.openSheets[0].opened })
            keyClick(Qt.Key_Escape)
            tryVerify(function () { return previewed !== undefined })
            compare(Sheets.openSheets.length, 0)

            let closed
            HomeActions.open(home, "photos", function (result) { closed = result })
            compare(app.pageStack.depth, 2)
            const page = screen(app)
            compare(page.objectName, "pairingDetailScreen")
            compare(page.pairingId, "photos")

            page.view.editAction()
            tryVerify(function () { return Sheets.openSheets.length === 1 })
            const form = Sheets.openSheets[0]
            compare(form.content.pairing.id, "photos")
            form.close(undefined)
            tryVerify(function () { return Sheets.openSheets.length === 0 })

            page.view.filtersAction()
            compare(app.pageStack.depth, 3)
            compare(screen(app).pairingId, "photos")
            verify(screen(app).stored !== null)
            app.pageStack.pop(StackView.Immediate)
            compare(screen(app), page)
            compare(closed, undefined)
            page.popAction()
            tryCompare(app.pageStack, "depth", 1)
            tryVerify(function () { return closed !== undefined })
            verify(closed.ok, closed.error)
            compare(HomeActions.openTickets(), 0)
        }

        // Escape leaves a pushed page as its back control does: the filter
        // manager for the detail page, the detail page for home; a sheet
        // over a page takes Escape first, and on the first screen it does
        // nothing.
        function test_escapeLeavesPushedPages() {
            Harness.completeOnboarding()
            Harness.loadDemo()
            const app = start()
            const home = screen(app)
            let closed
            HomeActions.open(home, "photos", function (result) { closed = result })
            const page = screen(app)
            page.view.filtersAction()
            compare(app.pageStack.depth, 3)
            tryVerify(function () { return !app.pageStack.busy })
            screen(app).forceActiveFocus()
            page.view.editAction()
            tryVerify(function () { return Sheets.openSheets.length === 1 && Sheets.openSheets[0].opened })
            keyClick(Qt.Key_Escape)
            tryVerify(function () { return Sheets.openSheets.length === 0 })
            compare(app.pageStack.depth, 3, "the sheet took that Escape")
            screen(app).forceActiveFocus()
            keyClick(Qt.Key_Escape)
            tryCompare(app.pageStack, "depth", 2)
            compare(screen(app), page)
            tryVerify(function () { return !app.pageStack.busy })
            page.forceActiveFocus()
            keyClick(Qt.Key_Escape)
            tryCompare(app.pageStack, "depth", 1)
            tryVerify(function () { return closed !== undefined })
            tryVerify(function () { return !app.pageStack.busy })
            screen(app).forceActiveFocus()
            keyClick(Qt.Key_Escape)
            compare(app.pageStack.depth, 1)
            compare(screen(app), home)
        }

        // A page that goes gives the focus back to the row that opened it,
        // shown as the keyboard's, so Tab goes on from there.
        function test_leavingAPageGivesTheFocusBackToWhatOpenedIt() {
            const app = start()
            Harness.loadDemo()
            Harness.completeOnboarding()
            tryVerify(function () { return screen(app).objectName === "homeScreen" })
            const home = screen(app)
            let row = null
            tryVerify(function () {
                row = findChild(home, "pairing-row-photos")
                return row !== null && row.visible
            }, 2000, "the photos row")
            row.forceActiveFocus(Qt.TabFocusReason)
            verify(row.keyboardFocus)
            keyClick(Qt.Key_Return)
            tryCompare(app.pageStack, "depth", 2)
            tryVerify(function () { return !app.pageStack.busy })
            screen(app).forceActiveFocus()
            keyClick(Qt.Key_Escape)
            tryCompare(app.pageStack, "depth", 1)
            tryVerify(function () { return !app.pageStack.busy })
            tryVerify(function () { return row.activeFocus }, 2000, "the row has the focus again")
            verify(row.keyboardFocus, "and shows it as the keyboard's")
        }

        function test_checkRunsOncePerStart() {
            const app = startWithRelease()
            mouseClick(findChild(notice(app), "update-later"))
            tryCompare(notice(app), "visible", false)
            Harness.waitForFrame(app)
            wait(50)
            compare(Harness.updateChecks, 1)
            compare(notice(app).opened, false)
        }
    }
}
