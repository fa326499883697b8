import QtQuick
import QtTest
import Wendlemark.Harness
import Wendlemark.Kit
import Wendlemark.State
import Wendlemark.Screens

Item {
    id: container
    width: 1080
    height: 700

    readonly property Palette colors: NativeColors.current

    TestCase {
        name: "AccountForm"
        when: windowShown

        function init() {
            Harness.reset()
            container.Metrics.reducedMotion = true
        }

        function cleanup() {
            Harness.failAccountInserts(false)
            for (const s of Sheets.openSheets)
                s.close(undefined)
            tryVerify(function () { return Sheets.openSheets.length === 0 })
            container.Metrics.reducedMotion = false
        }

        function topSheet() {
            tryVerify(function () { return Sheets.openSheets.length > 0 }, 1000, "a sheet is open")
            return Sheets.openSheets[Sheets.openSheets.length - 1].content
        }

        // Opens the form of a new account of `kind` through the chooser.
        function openNew(kind) {
            const r = { done: false }
            Forms.showAccountForm(container, undefined).then(function () { r.done = true })
            mouseClick(findChild(topSheet(), "provider-" + kind))
            tryVerify(function () {
                return Sheets.openSheets.length === 1 && topSheet().objectName === "accountForm"
            })
            r.form = topSheet()
            return r
        }

        function openEdit(account) {
            const r = { done: false }
            Forms.showAccountForm(container, account).then(function () { r.done = true })
            r.form = topSheet()
            return r
        }

        function type(form, key, text) {
            const field = findChild(form, key)
            verify(field, key)
            field.text = text
            if (field.textEdited)
                field.textEdited()
        }

        function press(form, key) {
            const button = findChild(form, key)
            verify(button, key)
            verify(button.enabled, key + " enabled")
            mouseClick(button)
        }

        function result(form) {
            const line = findChild(form, "account-form-result")
            return line && line.visible ? line.text : ""
        }

        function stored(id) {
            const object = Accounts.of(id)
            return object ? object.value : undefined
        }

        // A stored account as the accounts section hands it to the form.
        function editable(id) {
            const value = Accounts.of(id).value
            return { id: value.id, label: value.label, kind: value.kind, settings: value.settings,
                     credentials: value.credentials }
        }

        function webdavServer() {
            const url = Harness.environment("WENDLEMARK_WEBDAV_URL")
            if (url === "") {
                if (Harness.environment("WENDLEMARK_REQUIRE_SERVERS") === "1")
                    fail("the WebDAV test server is not running")
                skip("no WebDAV test server")
            }
            return { url: url, user: Harness.environment("WENDLEMARK_WEBDAV_USER"),
                     password: Harness.environment("WENDLEMARK_WEBDAV_PASS") }
        }

        function fillWebdav(form, server, password) {
            type(form, "field-label", "Home")
            type(form, "field-baseUrl", server.url)
            type(form, "field-username", server.user)
            type(form, "field-password", password)
        }

        function sftpServer() {
            const host = Harness.environment("WENDLEMARK_SFTP_HOST")
            if (host === "") {
                if (Harness.environment("WENDLEMARK_REQUIRE_SERVERS") === "1")
                    fail("the SFTP test server is not running")
                skip("no SFTP test server")
            }
            return { host: host, port: Harness.environment("WENDLEMARK_SFTP_PORT"),
                     user: Harness.environment("WENDLEMARK_SFTP_USER"),
                     password: Harness.environment("WENDLEMARK_SFTP_PASSWORD"),
                     basePath: Harness.environment("WENDLEMARK_SFTP_BASE_PATH"),
                     key: Harness.environment("WENDLEMARK_SFTP_HOST_KEY_SHA256") }
        }

        function fillSftp(form, server) {
            type(form, "field-label", "Build box")
            type(form, "field-host", server.host)
            type(form, "field-port", server.port)
            type(form, "field-username", server.user)
            type(form, "field-basePath", server.basePath)
            type(form, "field-password", server.password)
        }

        // Presses a button of the host-key question once it has come into
        // view, as a user would.
        // Presses what the body shows: a part that has just appeared is
        // scrolled into view a turn later, and until then may lie under the
        // sheet's buttons.
        function pressInView(form, key) {
            const button = findChild(form, key)
            verify(button, key)
            const body = form.flickable
            tryVerify(function () {
                const top = button.mapToItem(body, 0, 0).y
                return top >= 0 && top + button.height <= body.height
            }, 2000, key + " in view")
            press(form, key)
        }

        function hostKeyShown(form) {
            const box = findChild(form, "account-form-host-key")
            return box !== null && box.visible
        }

        // The real sshd: a key this device has not seen is shown for the
        // user to compare, and only trusting it lets the test log in.
        function test_aTestAsksAboutAnUnknownHostKeyBeforeLoggingIn() {
            const server = sftpServer()
            const r = openNew("sftp")
            fillSftp(r.form, server)
            press(r.form, "sheetTextAction")
            tryCompare(r.form.model, "testing", false, 10000)
            verify(hostKeyShown(r.form), "the key is asked about")
            compare(result(r.form), "", "no failure line beside the question")
            compare(findChild(r.form, "host-key-title").text, "Trust this server?")
            verify(findChild(r.form, "host-key-body").text.indexOf(server.host + ":" + server.port) > 0)
            compare(findChild(r.form, "host-key-shown").text, "ssh-ed25519 " + server.key)
            verify(!findChild(r.form, "host-key-stored-0"), "nothing stored to compare with")

            // Not trusted: the question goes and a new test asks again.
            pressInView(r.form, "host-key-cancel")
            verify(!hostKeyShown(r.form))
            press(r.form, "sheetTextAction")
            tryVerify(function () { return hostKeyShown(r.form) }, 10000, "asked again")

            // Trusted: the test runs again with it and logs in.
            pressInView(r.form, "host-key-trust")
            verify(!hostKeyShown(r.form))
            // The test runs again with the trusted key; its result line ends it
            // (the flag alone may still read false before the second run starts).
            tryVerify(function () { return !r.form.model.testing && result(r.form) !== "" }, 10000,
                      "the test with the trusted key ended")
            compare(result(r.form), "Connected.")

            // The tested key needs no second look when saving.
            press(r.form, "account-form-save")
            tryVerify(function () { return r.done }, 10000, "the sheet closed")
            compare(Accounts.ids.length, 1)
        }

        function test_aSaveWithoutATestAsksAboutTheHostKeyBeforeStoring() {
            const server = sftpServer()
            const r = openNew("sftp")
            fillSftp(r.form, server)
            press(r.form, "account-form-save")
            tryVerify(function () { return hostKeyShown(r.form) }, 10000, "the key is asked about")
            verify(!r.form.model.saving)
            compare(Accounts.ids.length, 0, "nothing stored before the key is trusted")
            compare(findChild(r.form, "host-key-shown").text, "ssh-ed25519 " + server.key)
            pressInView(r.form, "host-key-trust")
            tryVerify(function () { return r.done }, 10000, "the sheet closed")
            compare(Accounts.ids.length, 1)
            compare(Accounts.of(Accounts.ids[0]).value.settings.host, server.host)

            // The key is trusted now: the next form's test logs in at once.
            const again = openNew("sftp")
            fillSftp(again.form, server)
            press(again.form, "sheetTextAction")
            tryCompare(again.form.model, "testing", false, 10000)
            verify(!hostKeyShown(again.form))
            compare(result(again.form), "Connected.")
        }

        function test_theChooserOffersThreeKindsAndDismissingItOpensNothing() {
            let done = false
            Forms.showAccountForm(container, undefined).then(function () { done = true })
            const chooser = topSheet()
            for (const kind of ["s3", "webdav", "sftp"])
                verify(findChild(chooser, "provider-" + kind), kind)
            verify(!findChild(chooser, "provider-github"))
            keyClick(Qt.Key_Escape)
            tryVerify(function () { return done })
            compare(Sheets.openSheets.length, 0)

            const r = openNew("sftp")
            compare(r.form.title, "Add SFTP account")
            verify(findChild(r.form, "field-privateKey"))
        }

        // "Connect a storage account" by keyboard: Tab reaches the kinds,
        // the arrows move among them, Return opens the chosen kind's form.
        function test_theKindsAreReachedByTabAndTheArrows() {
            Forms.showAccountForm(container, undefined)
            const chooser = topSheet()
            const keys = function (kind) {
                return findChild(chooser, "provider-" + kind)
            }
            keyClick(Qt.Key_Tab)
            verify(keys("s3").activeFocus, "Tab reaches the first kind")
            verify(findChild(chooser, "provider-s3").keyboardFocus, "and shows it")
            keyClick(Qt.Key_Down)
            verify(keys("webdav").activeFocus)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            verify(keys("sftp").activeFocus, "the last kind keeps it")
            keyClick(Qt.Key_Tab)
            verify(findChild(chooser, "chooser-cancel").activeFocus, "then Cancel")
            keyClick(Qt.Key_Backtab)
            keyClick(Qt.Key_Up)
            verify(keys("webdav").activeFocus)
            keyClick(Qt.Key_Return)
            tryVerify(function () {
                return Sheets.openSheets.length === 1 && topSheet().objectName === "accountForm"
            })
            compare(topSheet().title, "Add WebDAV account")
            // The keyboard follows into the form, on its first field.
            tryVerify(function () { return findChild(topSheet(), "field-label").activeFocus })
            keyClick("H")
            compare(topSheet().model.label, "H")
        }

        // Return in a field presses Save, which checks the form as a click
        // on it does.
        function test_returnInAFieldPressesSave() {
            const r = openNew("webdav")
            const label = findChild(r.form, "field-label")
            label.forceActiveFocus()
            keyClick("H")
            compare(r.form.model.label, "H")
            keyClick(Qt.Key_Return)
            compare(r.form.model.errors.baseUrl, "Required")
            verify(!r.done)
        }

        // The outcome of Test connection stands below the inputs; it comes
        // into view when it arrives.
        function test_aTestsResultComesIntoView() {
            const r = openNew("sftp")
            type(r.form, "field-label", "NAS")
            type(r.form, "field-host", "127.0.0.1")
            type(r.form, "field-port", "9")
            type(r.form, "field-username", "me")
            type(r.form, "field-password", "pw")
            const flick = r.form.flickable
            // The body lays out what was typed on its next polish.
            tryVerify(function () { return flick.contentHeight > flick.height + 40 }, 1000,
                      "the form is taller than the sheet shows")
            compare(flick.contentY, 0)
            press(r.form, "sheetTextAction")
            tryVerify(function () { return result(r.form) !== "" }, 10000, "the test ended")
            verify(result(r.form).startsWith("Failed: "), result(r.form))
            const line = findChild(r.form, "account-form-result-line")
            tryVerify(function () {
                const top = line.mapToItem(flick.contentItem, 0, 0).y
                return top >= flick.contentY && top + line.height <= flick.contentY + flick.height
            }, 1000, "the result is in view")
        }

        // A click outside the form keeps what was typed; with nothing
        // changed (or a change undone) it dismisses the form.
        function test_aClickOutsideKeepsWhatWasTyped() {
            const plain = openNew("webdav")
            mouseClick(container, 10, 690)
            tryVerify(function () { return plain.done }, 1000, "an untouched form is dismissed")

            const r = openNew("webdav")
            type(r.form, "field-label", "Home")
            type(r.form, "field-username", "me")
            verify(r.form.model.changed)
            mouseClick(container, 10, 690)
            wait(50)
            verify(!r.done, "the typed form stays")
            compare(findChild(r.form, "field-label").text, "Home")
            type(r.form, "field-label", "")
            type(r.form, "field-username", "")
            verify(!r.form.model.changed)
            mouseClick(container, 10, 690)
            tryVerify(function () { return r.done }, 1000, "undone, it is dismissed")

            const typed = openNew("webdav")
            type(typed.form, "field-label", "Home")
            keyClick(Qt.Key_Escape)
            tryVerify(function () { return typed.done }, 1000, "Escape still cancels")
            compare(Accounts.ids.length, 0)
        }

        function test_saveStops_data() {
            return [
                { tag: "no password or key", label: "NAS", port: "22",
                  result: "Enter a password or a private key" },
                { tag: "port not a number", label: "NAS", port: "x", password: "pw",
                  result: "Port must be a number" },
                { tag: "blank label", label: "  ", port: "22", password: "pw", result: "" },
            ]
        }

        function test_saveStops(data) {
            const before = Accounts.ids.length
            const r = openNew("sftp")
            type(r.form, "field-label", data.label)
            type(r.form, "field-host", "127.0.0.1")
            type(r.form, "field-port", data.port)
            type(r.form, "field-username", "me")
            if (data.password)
                type(r.form, "field-password", data.password)
            press(r.form, "account-form-save")
            compare(result(r.form), data.result)
            if (data.result === "")
                compare(r.form.model.labelError, "Required")
            wait(50)
            verify(!r.done, "the sheet stays")
            compare(Accounts.ids.length, before)
        }

        function test_aTestReportsConnectedOrTheFailure() {
            const server = webdavServer()
            const r = openNew("webdav")
            fillWebdav(r.form, server, server.password)
            press(r.form, "sheetTextAction")
            tryCompare(r.form.model, "testing", false, 10000)
            compare(result(r.form), "Connected.")
            compare(String(findChild(r.form, "account-form-result-dot").color),
                    String(colors.successTone))

            type(r.form, "field-password", server.password + "-wrong")
            press(r.form, "sheetTextAction")
            compare(result(r.form), "", "a new test clears the line")
            tryCompare(r.form.model, "testing", false, 10000)
            verify(result(r.form).startsWith("Failed: "), result(r.form))
            compare(String(findChild(r.form, "account-form-result-dot").color),
                    String(colors.danger))
            compare(Accounts.ids.length, 0)
        }

        function test_saveDuringATestCompletesBoth() {
            const server = webdavServer()
            const r = openNew("webdav")
            fillWebdav(r.form, server, server.password)
            press(r.form, "sheetTextAction")
            verify(r.form.model.testing)
            press(r.form, "account-form-save")
            tryVerify(function () { return r.done }, 10000, "the sheet closed")
            compare(Accounts.ids.length, 1)
            compare(Accounts.of(Accounts.ids[0]).value.label, "Home")
            compare(Accounts.of(Accounts.ids[0]).value.settings.baseUrl, server.url)
        }

        function test_anEditWithBlankSecretsKeepsTheStoredOnesAndItsTestConnects() {
            const server = webdavServer()
            const r = openNew("webdav")
            fillWebdav(r.form, server, server.password)
            press(r.form, "account-form-save")
            tryVerify(function () { return r.done }, 5000)
            const account = Accounts.of(Accounts.ids[0]).value
            const digest = Harness.keychainDigest(account.id)
            verify(digest !== "")

            const e = openEdit(editable(account.id))
            compare(e.form.title, "Edit WebDAV account")
            compare(findChild(e.form, "field-password").text, "")
            type(e.form, "field-label", "Home server")
            press(e.form, "sheetTextAction")
            tryCompare(e.form.model, "testing", false, 10000)
            compare(result(e.form), "Connected.")
            press(e.form, "account-form-save")
            tryVerify(function () { return e.done }, 5000)
            compare(stored(account.id).label, "Home server")
            compare(Harness.keychainDigest(account.id), digest)
        }

        function test_anAccountWithoutCredentialsHereAsksForThem() {
            // As a setup import on a new device leaves it.
            Harness.storeImportedAccount({ id: "imported", label: "Imported", kind: "webdav",
                                           settings: { baseUrl: "http://127.0.0.1:9/dav/", username: "me" } })
            compare(Accounts.ids.length, 1)  // the first look reads the keychain
            tryVerify(function () { return stored("imported").credentials === "missing" })
            const e = openEdit(editable("imported"))
            const password = e.form.model.row(e.form.model.rowOf("password"))
            verify(password.required)
            verify(password.help !== "Leave blank to keep the stored value", password.help)
            press(e.form, "account-form-save")
            tryCompare(e.form.model.errors, "password", "Required")
            verify(!e.done)
            verify(!Harness.keychainHolds("imported"))

            type(e.form, "field-password", "pw")
            press(e.form, "account-form-save")
            tryVerify(function () { return e.done }, 5000)
            verify(Harness.keychainHolds("imported"))
            tryVerify(function () { return stored("imported").credentials === "stored" })
        }

        function test_aRefusedInsertShowsSaveFailedAndKeepsTheValues() {
            Harness.failAccountInserts(true)
            const r = openNew("webdav")
            fillWebdav(r.form, { url: "http://127.0.0.1:9/dav/", user: "me" }, "pw")
            press(r.form, "account-form-save")
            tryVerify(function () { return result(r.form) !== "" }, 5000)
            verify(result(r.form).startsWith("Save failed: "), result(r.form))
            verify(!r.form.model.saving)
            compare(findChild(r.form, "field-username").text, "me")
            compare(findChild(r.form, "field-label").text, "Home")
            compare(Accounts.ids.length, 0)
            verify(!r.done)
        }

        function test_aGitHubAccountShowsItsFiveFieldsAndItsTestFails() {
            let added = null
            Accounts.add({ id: "gh-1", label: "Repo", kind: "github",
                           settings: { owner: "me", repo: "notes", branch: "main",
                                       apiBaseUrl: "https://api.github.com" } },
                         {}, function (res) { added = res })
            tryVerify(function () { return added !== null })
            verify(added.ok, added.error)
            const r = openEdit(editable("gh-1"))
            for (const id of ["owner", "repo", "branch", "apiBaseUrl", "token"])
                verify(findChild(r.form, "field-" + id), id)
            compare(r.form.model.rowCount(), 5)
            press(r.form, "sheetTextAction")
            tryCompare(r.form.model, "testing", false, 5000)
            verify(result(r.form).startsWith("Failed: "), result(r.form))
            verify(result(r.form).endsWith("The GitHub provider is not connected yet"), result(r.form))
        }

        // A server on 127.0.0.1 that takes the connection and never answers
        // keeps the test waiting (SFTP alone would give up after 30 s):
        // closing the sheet, by Cancel or by Escape, ends its worker at once
        // and nothing of its result shows. An edit's test, which reads the
        // stored secrets first, stops the same way.
        function test_closingTheSheetStopsItsTest_data() {
            return [
                { tag: "new account, Cancel", edit: false, close: "cancel" },
                { tag: "edit, Escape", edit: true, close: "escape" },
            ]
        }

        function test_closingTheSheetStopsItsTest(data) {
            const port = Harness.silentPort()
            verify(port > 0)
            compare(Harness.runningWorkers(), 0)
            let r
            if (data.edit) {
                let added = null
                Accounts.add({ id: "nas-1", label: "NAS", kind: "sftp",
                               settings: { host: "127.0.0.1", port: String(port), username: "me" } },
                             { password: "pw" }, function (res) { added = res })
                tryVerify(function () { return added !== null })
                verify(added.ok, added.error)
                r = openEdit(editable("nas-1"))
            } else {
                r = openNew("sftp")
                type(r.form, "field-label", "NAS")
                type(r.form, "field-host", "127.0.0.1")
                type(r.form, "field-port", String(port))
                type(r.form, "field-username", "me")
                type(r.form, "field-password", "pw")
            }
            press(r.form, "sheetTextAction")
            verify(r.form.model.testing)
            tryVerify(function () { return Harness.runningWorkers() === 1 }, 2000, "a worker tests")
            wait(200)
            verify(r.form.model.testing, "the server keeps the test waiting")

            if (data.close === "cancel")
                press(r.form, "account-form-cancel")
            else
                keyClick(Qt.Key_Escape)
            tryVerify(function () { return r.done }, 2000, "the sheet closed")
            tryVerify(function () { return Harness.runningWorkers() === 0 }, 2000,
                      "the test's worker ended")
            wait(100)
            compare(Sheets.openSheets.length, 0)
        }
    }
}
