pragma ComponentBehavior: Bound
import QtQuick
import Wendlemark.Harness
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.State
import Wendlemark.Screens

// The account chooser (also with the keyboard on its second kind), the
// account form (a new SFTP account; an S3 account
// edited, after a failed test; an SFTP server's host key asked about, seen
// for the first time and changed) and the pairing form (new; edited), over a
// plain page of the demo's world.
QtObject {
    id: family

    readonly property string screen: "forms"
    readonly property var states: ["account-chooser", "account-chooser-keyboard",
                                   "account-form-new-sftp",
                                   "account-form-edit-s3", "account-form-host-key-new",
                                   "account-form-host-key-changed", "pairing-form-new",
                                   "pairing-form-edit"]
    readonly property bool compact: true
    property string state: "account-chooser"

    function prepare(s) {
        state = s
        // The demo starts from a reset, which would drop the shot's
        // appearance, motion and language.
        const dark = Theme.systemDark
        const motion = Theme.motion
        const language = L10n.localeName
        Harness.completeOnboarding()
        Harness.loadDemo()
        Harness.setSystemDark(dark)
        Harness.setMotion(motion)
        if (language !== L10n.localeName)
            Harness.setLanguage(language)
    }

    function firstOfKind(kind) {
        for (const id of Accounts.ids) {
            const a = Accounts.of(id).value
            if (a.kind === kind)
                return { id: a.id, label: a.label, kind: a.kind, settings: a.settings,
                         credentials: a.credentials }
        }
        return undefined
    }

    // The first item named `name` below `item`, or null.
    function find(item, name) {
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = find(item.children[i], name)
            if (found)
                return found
        }
        return null
    }

    // Once the sheet has opened: the keyboard as a press of Tab and the
    // down arrow leave it.
    property Timer keyboardLater: Timer {
        interval: 150
        onTriggered: {
            const content = Sheets.openSheets[Sheets.openSheets.length - 1].content
            const row = family.find(content, "provider-webdav")
            if (row)
                row.takeKeyboardFocus()
        }
    }

    function open(pageRoot) {
        if (state === "account-chooser") {
            Forms.showAccountForm(pageRoot, undefined)
        } else if (state === "account-chooser-keyboard") {
            Forms.showAccountForm(pageRoot, undefined)
            keyboardLater.start()
        } else if (state === "account-form-new-sftp") {
            Sheets.open(Qt.createComponent("qrc:/Wendlemark/Screens/forms/AccountFormSheet.qml"),
                        { kind: "sftp" }, { context: pageRoot })
        } else if (state === "account-form-edit-s3") {
            Forms.showAccountForm(pageRoot, firstOfKind("s3"))
            const content = Sheets.openSheets[Sheets.openSheets.length - 1].content
            content.model.beginTest()
            content.model.testFinished(false, "Exception: S3 HEAD backups failed with 403")
            // The result line stands at the end of the body.
            pageRoot.scrolled = content.flickable
        } else if (state === "account-form-host-key-new"
                   || state === "account-form-host-key-changed") {
            // The test's answer as a server with a key this device has not
            // trusted gives it.
            const changed = state === "account-form-host-key-changed"
            if (changed)
                Forms.showAccountForm(pageRoot, firstOfKind("sftp"))
            else
                Sheets.open(Qt.createComponent("qrc:/Wendlemark/Screens/forms/AccountFormSheet.qml"),
                            { kind: "sftp" }, { context: pageRoot })
            const sheet = Sheets.openSheets[Sheets.openSheets.length - 1].content
            const head = "SshHostKeyError: The host key of nas.local:22 "
            const key = "ssh-ed25519 SHA256:q8Fh0XlW3nB5tYkR2mZcV7dJ4sP1gA9eK6uT0oLxH3w"
            sheet.model.beginTest()
            sheet.model.testFinished(false, changed
                ? head + "has changed: it is now " + key + ", the trusted key is "
                  + "SHA256:Z2r7yQe1cV9xN4bK0pL6sT3mW8hJ5gD1fA7uE2oYiR4. Refusing to log in. "
                  + "Open the account and test it to compare the keys."
                : head + "is not trusted yet: " + key
                  + ". Open the account and test it to check the key and trust it.")
            pageRoot.scrolled = sheet.flickable
        } else if (state === "pairing-form-new") {
            Forms.showPairingForm(pageRoot, undefined)
        } else {
            // Opened as the user opens it: at the top of its body.
            Forms.showPairingForm(pageRoot, Pairings.of(Pairings.ids[0]).record)
        }
    }

    readonly property Component page: Component {
        HomeScreen {
            id: pageRoot
            initialSection: family.state.indexOf("account") === 0 ? "accounts" : "pairings"

            // A body to scroll to its end once laid out.
            property var scrolled: null

            // Once the window has its size: a sheet takes its frame from
            // the window when it opens.
            Timer {
                interval: 100
                running: true
                onTriggered: family.open(pageRoot)
            }
            Timer {
                interval: 150
                running: pageRoot.scrolled !== null
                onTriggered: {
                    const flick = pageRoot.scrolled
                    flick.contentY = Math.max(0, flick.contentHeight - flick.height)
                }
            }
        }
    }
}
