import QtQuick
import QtQuick.Window
import QtTest
import Wendlemark.Harness
import Wendlemark.Kit
import Wendlemark.Screens

Item {
    id: container
    width: 1080
    height: 700

    readonly property var accounts: [
        { id: "a-cloud", label: "Office cloud", kind: "webdav",
          settings: { baseUrl: "https://cloud.example.org/dav", username: "anna" } },
        { id: "a-pi", label: "Pi", kind: "sftp", settings: { host: "pi.local", port: "22" } },
    ]
    readonly property var pairings: [
        { id: "p1", accountId: "a-cloud" }, { id: "p2", accountId: "a-cloud" },
    ]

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

    // What the view did: the forms it opened, the removals it asked for
    // (answered by `answer`) and the snack bars it showed.
    QtObject {
        id: world
        property var formCalls: []
        property var removals: []
        property var snacks: []
        property var answer: ({ ok: true })
        readonly property QtObject forms: QtObject {
            function showAccountForm(context, account) {
                world.formCalls = world.formCalls.concat([account === undefined ? "new" : account.id])
            }
        }
        readonly property QtObject messenger: QtObject {
            function show(text) {
                world.snacks = world.snacks.concat([text])
            }
        }
        function remove(id, callback) {
            world.removals = world.removals.concat([id])
            callback(world.answer)
        }
    }

    Component {
        id: view
        AccountsView {
            anchors.fill: parent
            forms: world.forms
            messenger: world.messenger
            remove: world.remove
        }
    }

    TestCase {
        name: "AccountsView"
        when: windowShown

        function init() {
            failOnWarning(/./)
            Harness.reset()
            container.Metrics.reducedMotion = true
            world.formCalls = []
            world.removals = []
            world.snacks = []
            world.answer = { ok: true }
        }

        function cleanup() {
            for (const s of Sheets.openSheets)
                s.close(undefined)
            tryVerify(function () { return Sheets.openSheets.length === 0 })
        }

        function make(parentItem, accounts, pairings) {
            const v = createTemporaryObject(view, parentItem || container,
                                            { accounts: accounts, pairings: pairings })
            verify(v)
            waitForRendering(v)
            return v
        }

        // The texts shown under `item`, depth first.
        function texts(item) {
            let out = []
            if (item.text !== undefined && typeof item.text === "string" && item.visible)
                out.push(item.text)
            for (let i = 0; i < item.children.length; ++i)
                out = out.concat(texts(item.children[i]))
            return out
        }

        function textItem(item, text) {
            if (item.text === text)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = textItem(item.children[i], text)
                if (found)
                    return found
            }
            return null
        }

        // Opens the row menu of an account and picks an entry (0 edit, 1 delete).
        function choose(v, id, entry) {
            const menu = findChild(v, "account-menu-" + id)
            verify(menu)
            mouseClick(menu)
            tryVerify(function () { return menu.menu.opened })
            mouseClick(menu.menu.itemAt(entry))
        }

        function confirmSheet() {
            tryVerify(function () { return Sheets.openSheets.length === 1 })
            return Sheets.openSheets[0]
        }

        function test_rowsShowKindSummaryAndUse() {
            const v = make(container, container.accounts, container.pairings)
            const cloud = findChild(v, "account-row-a-cloud")
            const pi = findChild(v, "account-row-a-pi")
            verify(cloud && pi)
            compare(texts(cloud).slice(0, 4), ["WEBDAV", "Office cloud",
                                               "https://cloud.example.org/dav · anna", "2 pairings"])
            // A summary value that is missing stays empty.
            compare(texts(pi).slice(0, 4), ["SFTP", "Pi", "@pi.local:22", "Nothing yet"])
            compare(textItem(cloud, "WEBDAV").size, 10)
            compare(texts(findChild(v, "accounts-footnote")).length, 1)
            verify(texts(v).indexOf("2 connected · storage you already own") >= 0)
        }

        function test_compactRowsShowTheKindAt9_5() {
            const v = make(phoneItem, container.accounts, container.pairings)
            const cloud = findChild(v, "account-row-a-cloud")
            verify(cloud)
            compare(textItem(cloud, "WEBDAV").size, 9.5)
            compare(texts(cloud).slice(0, 3), ["WEBDAV", "Office cloud", "https://cloud.example.org/dav · anna"])
            verify(findChild(v, "accounts-footnote"))
        }

        function test_noAccounts_data() {
            return [{ tag: "desktop", parent: container }, { tag: "compact", parent: phoneItem }]
        }
        function test_noAccounts(data) {
            const v = make(data.parent, [], [])
            verify(texts(v).indexOf("No storage accounts connected") >= 0)
            verify(findChild(v, "accounts-empty"))
            compare(findChild(v, "accounts-footnote"), null)
            const add = findChild(v, "accounts-add")
            verify(add && add.visible)
            mouseClick(add)
            compare(world.formCalls, ["new"])
        }

        function test_editOpensTheFormOnTheAccount() {
            const v = make(container, container.accounts, container.pairings)
            choose(v, "a-pi", 0)
            tryCompare(world, "formCalls", ["a-pi"])
            compare(Sheets.openSheets.length, 0)
        }

        function test_cancelChangesNothing() {
            const v = make(container, container.accounts, container.pairings)
            choose(v, "a-cloud", 1)
            const sheet = confirmSheet()
            verify(texts(sheet.content).indexOf("Delete account 'Office cloud'?") >= 0)
            mouseClick(findChild(sheet.content, "confirm-cancel"))
            tryVerify(function () { return Sheets.openSheets.length === 0 })
            wait(20)
            compare(world.removals, [])
            compare(world.snacks, [])
        }

        function test_accountInUseIsRefused_data() {
            return [{ tag: "en", language: "en", snack: "In use by 1 pairing. Delete that pairing first." },
                    { tag: "de", language: "de",
                      snack: "Von 1 Verknüpfung verwendet. Löschen Sie zuerst diese Verknüpfung." }]
        }
        function test_accountInUseIsRefused(data) {
            Harness.setLanguage(data.language)
            world.answer = { ok: false, error: "AccountInUse: 1", inUse: 1 }
            const v = make(container, container.accounts, container.pairings)
            choose(v, "a-cloud", 1)
            mouseClick(findChild(confirmSheet().content, "confirm-delete"))
            tryCompare(world, "snacks", [data.snack])
            compare(world.removals, ["a-cloud"])
            verify(findChild(v, "account-row-a-cloud"))
        }

        function test_otherFailureShowsItsFirstLine() {
            world.answer = { ok: false, error: "The keychain refused the change\nat step 2" }
            const v = make(container, container.accounts, container.pairings)
            choose(v, "a-pi", 1)
            mouseClick(findChild(confirmSheet().content, "confirm-delete"))
            tryCompare(world, "snacks", ["The keychain refused the change"])
            verify(findChild(v, "account-row-a-pi"))
        }

        function test_confirmedDeleteRemoves() {
            const v = make(container, container.accounts, container.pairings)
            choose(v, "a-pi", 1)
            mouseClick(findChild(confirmSheet().content, "confirm-delete"))
            tryCompare(world, "removals", ["a-pi"])
            compare(world.snacks, [])
        }
    }
}
