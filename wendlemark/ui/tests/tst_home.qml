import QtQuick
import QtQuick.Window
import QtTest
import Wendlemark.Harness
import Wendlemark.Kit
import Wendlemark.Screens
import Wendlemark.State

Item {
    id: container
    width: 1080
    height: 700

    // A window of its own for the compact layout: the section views choose
    // their form by the window's width.
    Window {
        id: phone
        width: 390
        height: 844
        visible: true
    }

    Component {
        id: homeScreen
        HomeScreen {}
    }
    Component {
        id: snackBars
        SnackBars {}
    }

    TestCase {
        name: "Home"
        when: windowShown

        function init() {
            failOnWarning(/./)
            Harness.reset()
            // The frame's tests count the forms asked for; the sheets
            // themselves have their own tests.
            HomeForms.opensSheets = false
        }

        function call(fn) {
            let answer
            const args = Array.prototype.slice.call(arguments, 1)
            args.push(function (result) { answer = result })
            fn.apply(null, args)
            tryVerify(function () { return answer !== undefined })
            return answer
        }

        function storePairings(count) {
            const account = { id: "a1", label: "Home NAS", kind: "webdav",
                              settings: { baseUrl: "https://dav.example.com/", username: "ann" } }
            const stored = call(Accounts.add, account, { password: "pw" })
            verify(stored.ok, stored.error)
            for (let i = 0; i < count; ++i) {
                const id = "p" + (i < 10 ? "0" : "") + i
                const added = Pairings.add({
                    id: id, name: "Pairing " + id, localPath: "/srv/wendlemark-home-test/" + id,
                    accountId: "a1", remotePrefix: "backup/" + id, direction: "push",
                    scheduleKind: "manual", paused: false, concurrency: 4 })
                verify(added.ok, added.error)
            }
        }

        function open(parentItem, properties) {
            const props = Object.assign({ width: parentItem.width, height: parentItem.height },
                                        properties || {})
            const home = createTemporaryObject(homeScreen, parentItem, props)
            verify(home !== null)
            Harness.waitForFrame(home)
            return home
        }

        function test_layoutFollowsTheWidthGiven() {
            const home = open(container, { width: 640 })
            verify(findChild(home, "home-sidebar") !== null)
            compare(findChild(home, "home-tab-bar"), null)
            home.width = 639.5
            tryVerify(function () { return findChild(home, "home-sidebar") === null })
            verify(findChild(home, "home-tab-bar").visible)
            home.width = NaN
            verify(findChild(home, "home-tab-bar").visible)
        }

        function test_sidebarCountsPairingsAndKeepsTheSection() {
            let home = open(container)
            const count = findChild(findChild(home, "home-tab-pairings"), "sidebar-item-count")
            compare(count.visible, false)
            storePairings(3)
            tryCompare(count, "text", "3")
            verify(count.visible)

            mouseClick(findChild(home, "home-tab-activity"))
            compare(home.section, "activity")
            // The chosen item again: nothing changes.
            mouseClick(findChild(home, "home-tab-activity"))
            compare(home.section, "activity")
            // The section views made so far stay.
            verify(findChild(home, "home-section-pairings").item !== null)
            compare(findChild(home, "home-section-accounts").item, null)
            // A later initialSection does not move the screen.
            home.initialSection = "settings"
            compare(home.section, "activity")
        }

        // A message on the compact home stands above the tab bar, not over
        // it, and the bar's room goes with the home.
        function test_aCompactMessageStandsAboveTheTabBar() {
            const snacks = createTemporaryObject(snackBars, phone.contentItem)
            const before = Messenger.host
            Messenger.host = snacks
            const home = open(phone.contentItem)
            const bar = findChild(home, "home-tab-bar")
            verify(bar !== null)
            Messenger.show("Setup exported.")
            const text = findChild(snacks, "snackText")
            tryVerify(function () { return text !== null && text.visible })
            const popupBox = text.parent.parent
            const bottom = popupBox.mapToItem(null, 0, popupBox.height).y
            const barTop = bar.mapToItem(null, 0, 0).y
            verify(bottom <= barTop, bottom + " > " + barTop)
            home.destroy()
            tryCompare(Messenger, "bottomBar", 0)
            Messenger.host = before
        }

        function test_retapScrollsToTheTopOnce() {
            storePairings(14)
            const home = open(phone.contentItem)
            const list = findChild(home, "pairings-list")
            verify(list !== null)
            tryVerify(function () { return list.contentHeight > list.height + 300 })
            list.contentY = 300
            const tab = findChild(findChild(home, "home-tab-bar"), "tab-0")
            mouseClick(tab)
            compare(home.section, "pairings")
            verify(list.contentY > 0)
            tryCompare(list, "contentY", 0, 1000)
            // At the top: nothing happens, the section stays.
            mouseClick(tab)
            compare(home.section, "pairings")
            compare(list.contentY, 0)

            // Another tab is a plain switch, without scrolling anything.
            mouseClick(findChild(findChild(home, "home-tab-bar"), "tab-1"))
            compare(home.section, "accounts")
        }

        function test_desktopSidebarNeverScrolls() {
            storePairings(14)
            const home = open(container)
            const list = findChild(home, "pairings-list")
            list.contentY = 200
            mouseClick(findChild(home, "home-tab-pairings"))
            wait(250)
            compare(list.contentY, 200)
        }

        function test_firstRunAccountFormOpensOnceAfterTheFirstFrame() {
            const before = HomeForms.accountFormOpens
            const home = createTemporaryObject(homeScreen, container,
                                               { width: 1080, height: 700,
                                                 initialSection: "accounts",
                                                 openAddAccount: true })
            compare(HomeForms.accountFormOpens, before)
            tryCompare(HomeForms, "accountFormOpens", before + 1)
            compare(home.section, "accounts")
            Harness.setLanguage("de")
            Harness.waitForFrame(home)
            wait(50)
            compare(HomeForms.accountFormOpens, before + 1)
        }

        function test_firstRunAccountFormSkippedWhenNoLongerShown() {
            const before = HomeForms.accountFormOpens
            const home = createTemporaryObject(homeScreen, container,
                                               { width: 1080, height: 700, openAddAccount: true })
            home.visible = false
            Harness.waitForFrame(container)
            wait(50)
            compare(HomeForms.accountFormOpens, before)
        }

        // Every section, once shown, keeps its view and the controls it was
        // given; the theme and the language re-bind the views.
        function test_themeAndLanguageRebindTheSections() {
            const home = open(container)
            for (const name of ["accounts", "activity", "settings", "pairings"])
                mouseClick(findChild(home, "home-tab-" + name))
            const views = home.sections.map(function (name) {
                return findChild(home, "home-section-" + name).item
            })
            home.sections.forEach(function (name, i) {
                verify(views[i] !== null, name)
                compare(views[i].scrollController, home.scrollControllers[name], name)
                compare(views[i].colors, NativeColors.light, name)
            })
            compare(views[1].forms, home.forms)
            compare(views[2].clock(), App.now())
            Harness.setLanguage("de")
            Harness.setSystemDark(true)
            tryCompare(home, "colors", NativeColors.dark, 1000)
            home.sections.forEach(function (name, i) {
                compare(findChild(home, "home-section-" + name).item, views[i], name)
                compare(views[i].colors, NativeColors.dark, name)
            })
            compare(findChild(findChild(home, "home-tab-pairings"), "sidebar-item-label").text,
                    "Verknüpfungen")
        }

        function test_newPairingOpensTheForm() {
            const home = open(container)
            const before = HomeForms.pairingFormOpens
            mouseClick(findChild(home, "home-new-pairing"))
            compare(HomeForms.pairingFormOpens, before + 1)
        }
    }
}
