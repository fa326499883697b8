import QtQuick
import Wendlemark.Harness
import Wendlemark.Kit
import Wendlemark.State
import Wendlemark.Screens

// The account chooser, the account form (a new SFTP account; an S3 account
// edited, after a failed test) and the pairing form (new; edited), over a
// plain page of the demo's world.
QtObject {
    id: family

    readonly property string screen: "forms"
    readonly property var states: ["account-chooser", "account-form-new-sftp",
                                   "account-form-edit-s3", "pairing-form-new",
                                   "pairing-form-edit"]
    readonly property bool compact: true
    property string state: "account-chooser"

    function prepare(s) {
        state = s
        Harness.loadDemo()
    }

    function firstOfKind(kind) {
        for (const a of Accounts.list) {
            if (a.kind === kind)
                return a
        }
        return undefined
    }

    function open(pageRoot) {
        if (state === "account-chooser") {
            Forms.showAccountForm(pageRoot, undefined)
        } else if (state === "account-form-new-sftp") {
            Sheets.open(Qt.createComponent("qrc:/Wendlemark/Screens/forms/AccountFormSheet.qml"),
                        { kind: "sftp" }, { context: pageRoot })
        } else if (state === "account-form-edit-s3") {
            Forms.showAccountForm(pageRoot, firstOfKind("s3"))
            const form = Sheets.openSheets[Sheets.openSheets.length - 1].content.model
            form.beginTest()
            form.testFinished(false, "The server refused the access key (403 Forbidden)")
        } else if (state === "pairing-form-new") {
            Forms.showPairingForm(pageRoot, undefined)
        } else {
            Forms.showPairingForm(pageRoot, Pairings.list[0])
        }
    }

    readonly property Component page: Component {
        Rectangle {
            id: pageRoot
            readonly property Palette colors: NativeColors.current
            color: colors.canvasBase

            ScreenTitleText {
                x: 30
                y: 30
                text: "Pairings"
                size: 30
            }

            Timer {
                interval: 1
                running: true
                onTriggered: family.open(pageRoot)
            }
        }
    }
}
