pragma ComponentBehavior: Bound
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

    // What the view did: the forms it opened and the snack bars it showed.
    QtObject {
        id: world
        property var formCalls: []
        property var snacks: []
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
    }

    Component {
        id: view
        AccountsView {
            anchors.fill: parent
            forms: world.forms
            messenger: world.messenger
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
            world.snacks = []
        }

        function cleanup() {
            Harness.setKeychainFails(false)
            for (const s of Sheets.openSheets)
                s.close(undefined)
            tryVerify(function () { return Sheets.openSheets.length === 0 })
        }

        function call(fn) {
            let answer
            const args = Array.prototype.slice.call(arguments, 1)
            args.push(function (result) { answer = result })
            fn.apply(null, args)
            tryVerify(function () { return answer !== undefined })
            verify(answer.ok, answer.error)
        }

        // Two accounts (secrets in the keychain), the first used by two
        // pairings.
        function store() {
            call(Accounts.add, { id: "a-cloud", label: "Office cloud", kind: "webdav",
                                 settings: { baseUrl: "https://cloud.example.org/dav", username: "anna" } },
                 { password: "pw-cloud" })
            call(Accounts.add, { id: "a-pi", label: "Pi", kind: "sftp",
                                 settings: { host: "pi.local", port: "22" } }, { password: "pw-pi" })
            for (const id of ["p1", "p2"]) {
                const added = Pairings.add({ id: id, name: "Pairing " + id, localPath: "/tmp/wendlemark-accounts-test/" + id,
                                             accountId: "a-cloud", remotePrefix: "backup/" + id, direction: "push",
                                             scheduleKind: "manual", paused: false, concurrency: 4 })
                verify(added.ok, added.error)
            }
        }

        function make(parentItem) {
            const v = createTemporaryObject(view, parentItem || container)
            verify(v)
            Harness.waitForFrame(v)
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
            const v = (store(), make(container))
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

        function test_anAccountWithoutCredentialsHereIsNotConnected_data() {
            return [{ tag: "desktop", parent: container }, { tag: "compact", parent: phoneItem }]
        }
        function test_anAccountWithoutCredentialsHereIsNotConnected(data) {
            store()
            // As a setup import on a new device leaves it: the row, no item.
            Harness.storeImportedAccount({ id: "a-imported", label: "Imported", kind: "webdav",
                                           settings: { baseUrl: "https://dav.example.org/", username: "ben" } })
            const v = make(data.parent)
            tryVerify(function () {
                const note = findChild(v, "account-credentials-a-imported")
                return note && note.visible
            })
            compare(findChild(v, "account-credentials-a-imported").text,
                    "Account not found or credentials missing")
            verify(!findChild(v, "account-credentials-a-cloud").visible)
            verify(!findChild(v, "account-credentials-a-pi").visible)
            verify(texts(v).indexOf("2 connected · storage you already own") >= 0,
                   texts(v).join(" | "))
            verify(texts(v).indexOf("3 connected · storage you already own") < 0)
        }

        function test_anAccountRefusedForItsLoginOrHostKeyIsNotConnected() {
            store()
            const v = make(container)
            verify(texts(v).indexOf("2 connected · storage you already own") >= 0)
            Harness.recordAccountOutcome("a-cloud", "WebDAV PROPFIND failed with 401 for <root>")
            Harness.recordAccountOutcome(
                        "a-pi", "SshHostKeyError: The host key of pi.local:22 is not trusted yet: "
                        + "ssh-ed25519 SHA256:abc. Open the account and test it to check the key "
                        + "and trust it.")
            tryVerify(function () {
                return texts(v).indexOf("0 connected · storage you already own") >= 0
            }, 5000, texts(v).join(" | "))
            compare(findChild(v, "account-credentials-a-cloud").text,
                    "WebDAV PROPFIND failed with 401 for <root>")
            verify(findChild(v, "account-credentials-a-cloud").visible)
            compare(findChild(v, "account-credentials-a-pi").text,
                    "The server's host key is not trusted on this device yet. Open the account and test the connection to check the key.")
            // Reaching the storage again makes it connected again.
            Harness.recordAccountOutcome("a-cloud", "")
            tryVerify(function () {
                return texts(v).indexOf("1 connected · storage you already own") >= 0
            }, 5000, texts(v).join(" | "))
            verify(!findChild(v, "account-credentials-a-cloud").visible)
        }

        // Beside the sidebar of the smallest window (860 less 213), the
        // note takes a second line rather than lose its end, and its row
        // still holds it.
        function test_theMissingCredentialsNoteShowsWholeAtTheSmallestWindow() {
            Harness.setLanguage("nl")
            store()
            Harness.storeImportedAccount({ id: "a-imported", label: "Imported", kind: "webdav",
                                           settings: { baseUrl: "https://dav.example.org/", username: "ben" } })
            const narrow = createTemporaryQmlObject("import QtQuick; Item { width: 647; height: 560 }",
                                                   container)
            const v = make(narrow)
            const note = findChild(v, "account-credentials-a-imported")
            tryVerify(function () { return note.visible })
            Harness.waitForFrame(v)
            verify(!note.truncated, note.text)
            verify(note.contentWidth <= note.width + 1)
            const row = findChild(v, "account-row-a-imported")
            const top = note.mapToItem(row, 0, 0).y
            verify(top >= 0 && top + note.height <= row.height, "inside its row")
        }

        function test_compactRowsShowTheKindAt9_5() {
            const v = (store(), make(phoneItem))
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
            const v = make(data.parent)
            verify(texts(v).indexOf("No storage accounts connected") >= 0)
            verify(findChild(v, "accounts-empty"))
            compare(findChild(v, "accounts-footnote"), null)
            const add = findChild(v, "accounts-add")
            verify(add && add.visible)
            mouseClick(add)
            compare(world.formCalls, ["new"])
        }

        function test_editOpensTheFormOnTheAccount() {
            const v = (store(), make(container))
            choose(v, "a-pi", 0)
            tryCompare(world, "formCalls", ["a-pi"])
            compare(Sheets.openSheets.length, 0)
        }

        function test_cancelChangesNothing() {
            const v = (store(), make(container))
            choose(v, "a-cloud", 1)
            const sheet = confirmSheet()
            verify(texts(sheet.content).indexOf("Delete account 'Office cloud'?") >= 0)
            mouseClick(findChild(sheet.content, "confirm-cancel"))
            tryVerify(function () { return Sheets.openSheets.length === 0 })
            wait(20)
            compare(world.snacks, [])
            compare(Accounts.ids.length, 2)
            verify(Harness.keychainHolds("a-cloud"))
        }

        function test_accountInUseIsRefused_data() {
            return [{ tag: "en", language: "en", snack: "In use by 1 pairing. Delete that pairing first." },
                    { tag: "de", language: "de",
                      snack: "Von 1 Verknüpfung verwendet. Löschen Sie zuerst diese Verknüpfung." }]
        }
        function test_accountInUseIsRefused(data) {
            Harness.setLanguage(data.language)
            const v = (store(), make(container))
            // One pairing left on it.
            call(Pairings.remove, "p2")
            choose(v, "a-cloud", 1)
            mouseClick(findChild(confirmSheet().content, "confirm-delete"))
            tryCompare(world, "snacks", [data.snack])
            verify(findChild(v, "account-row-a-cloud"))
            verify(Harness.keychainHolds("a-cloud"))
        }

        function test_aFailedRemovalShowsItsSnack() {
            const v = (store(), make(container))
            Harness.setKeychainFails(true)
            choose(v, "a-pi", 1)
            mouseClick(findChild(confirmSheet().content, "confirm-delete"))
            tryVerify(function () { return world.snacks.length === 1 })
            verify(world.snacks[0] !== "", "no text")
            verify(world.snacks[0].indexOf("\n") < 0, world.snacks[0])
        }

        function test_confirmedDeleteRemoves() {
            const v = (store(), make(container))
            choose(v, "a-pi", 1)
            mouseClick(findChild(confirmSheet().content, "confirm-delete"))
            tryVerify(function () { return findChild(v, "account-row-a-pi") === null })
            compare(Accounts.ids.length, 1)
            verify(!Harness.keychainHolds("a-pi"))
            verify(Harness.keychainHolds("a-cloud"))
            compare(world.snacks, [])
        }
    }
}
