pragma ComponentBehavior: Bound
import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.State
import Wendlemark.Screens

// The account form: the inputs of the account's kind under "Connection"
// and "Credentials", the result line of the last test or save, and Test
// connection, Cancel and Save. Everything it decides comes from its model;
// results that arrive after the sheet has closed are dropped.
SheetScaffold {
    id: sheetForm

    // The kind of a new account ("s3", "webdav", "sftp"); ignored when editing.
    property string kind: "s3"
    // The account edited; undefined: a new one.
    property var account

    // Shared with the callbacks of running work, which must not touch the
    // form once it is closing; `test`: the number of the connection test
    // under way, 0 when none is.
    readonly property var life: ({ open: true, test: 0 })

    // The form's state (tests and screenshots read it).
    readonly property alias model: form

    objectName: "accountForm"
    title: form.title
    submitsOnEnter: true
    holdsChanges: form.changed

    AccountFormModel {
        id: form
        catalogue: L10n
        kind: sheetForm.kind
        account: sheetForm.account || ({})
    }

    // Closing drops what is still running: a connection test is stopped
    // (its worker ends promptly) and its result never shown.
    function end() {
        life.open = false
        if (life.test !== 0) {
            Accounts.cancelConnectionTest(life.test)
            life.test = 0
        }
    }

    Connections {
        target: sheetForm.sheet
        ignoreUnknownSignals: true
        function onAboutToHide() { sheetForm.end() }
    }

    Component.onDestruction: end()

    // Saves; an SFTP server whose key no test has checked has it checked
    // first (no credential goes out for that), and a key this device does
    // not trust is asked about before anything is stored.
    function save() {
        const life = sheetForm.life
        const request = form.beginSave()
        if (!request.ok)
            return
        const done = function (result) {
            if (!life.open)
                return
            if (result.ok)
                sheetForm.sheet.close(undefined)
            else
                form.saveFailed(result.error || "")
        }
        const store = function () {
            if (request.editing)
                Accounts.update(request.account, request.secrets, done)
            else
                Accounts.add(request.account, request.secrets, done)
        }
        if (!request.checkHostKey) {
            store()
            return
        }
        const number = Accounts.checkHostKey(
                         request.account.kind, request.account.settings, request.trustedHostKey,
                         function (result) {
                             if (life.test === number)
                                 life.test = 0
                             if (life.open && form.hostKeyCheckFinished(!!result.ok,
                                                                        result.error || ""))
                                 store()
                         })
        if (life.open && life.test === 0)
            life.test = number
    }

    function test() {
        const life = sheetForm.life
        const spec = form.beginTest()
        if (!spec.ok)
            return
        const number = Accounts.testConnection(
                         spec.kind, spec.settings, spec.secrets, spec.accountId,
                         function (result) {
                             if (life.test === number)
                                 life.test = 0
                             if (life.open)
                                 form.testFinished(!!result.ok, result.error || "")
                         }, spec.trustedHostKey)
        if (life.open)
            life.test = number
    }

    // The user trusts the key asked about: what asked runs again with it.
    function trustHostKey() {
        if (form.trustHostKey() === "save")
            save()
        else
            test()
    }

    textAction: ({
        label: form.testing ? L10n.testingAction : L10n.testConnectionAction,
        onPressed: form.testing || form.saving ? null : sheetForm.test
    })
    actions: [
        {
            label: L10n.cancelAction,
            style: SheetActionStyle.outlined,
            flex: 1,
            key: "account-form-cancel",
            onPressed: form.saving ? null : function () { sheetForm.sheet.close(undefined) }
        },
        {
            label: form.saving ? L10n.savingAction
                               : form.editing ? L10n.saveChangesAction : L10n.saveAction,
            style: SheetActionStyle.filled,
            flex: 1.4,
            key: "account-form-save",
            onPressed: form.saving ? null : sheetForm.save
        }
    ]

    // The inputs of one side: a row per field; a port stands in a box 82
    // wide beside the field before it. A row of the other side stays hidden
    // and makes no control.
    component Inputs: Column {
        id: side
        property bool secrets: false
        property AccountFormModel formModel: null
        property Palette colors: NativeColors.current
        Repeater {
            model: side.formModel
            delegate: Column {
                id: entry
                required property int index
                // The row's values, not the row: a bound delegate's bindings
                // may still run once the row has gone.
                required property var fieldId
                required property var type
                required property var secret
                required property var label
                required property var help
                required property var hint
                required property var value
                required property var checked
                required property var portBeside
                required property var hasPortBeside
                readonly property var field: ({
                    fieldId: fieldId, type: type, secret: secret, label: label, help: help,
                    hint: hint, value: value, checked: checked
                })
                readonly property bool shown: side.formModel !== null
                                              && (index >= side.formModel.settingCount()) === side.secrets
                                              && !portBeside
                readonly property var port: shown && hasPortBeside ? side.formModel.row(index + 1) : null
                visible: shown
                width: side.width
                FieldGap {
                    visible: !side.secrets || side.formModel === null
                             || entry.index !== side.formModel.settingCount()
                }
                Item {
                    width: entry.width
                    implicitHeight: Math.max(main.implicitHeight, beside.implicitHeight)
                    AccountInput {
                        id: main
                        active: entry.shown
                        width: parent.width - (entry.port ? 12 + 82 : 0)
                        colors: side.colors
                        formModel: side.formModel
                        field: entry.field
                        checked: !!entry.checked
                        error: side.formModel ? side.formModel.errors[entry.fieldId] || "" : ""
                    }
                    AccountInput {
                        id: beside
                        active: entry.port !== null
                        x: parent.width - 82
                        width: 82
                        colors: side.colors
                        formModel: side.formModel
                        field: entry.port || ({})
                        error: side.formModel && entry.port ? side.formModel.errors[entry.port.fieldId] || ""
                                                            : ""
                    }
                }
            }
        }
    }

    SheetSection {
        colors: sheetForm.colors
        title: L10n.connectionSection
        FormField {
            colors: sheetForm.colors
            label: L10n.labelField
            error: form.labelError
            KitTextField {
                controlKey: "field-label"
                colors: sheetForm.colors
                text: form.label
                Accessible.name: L10n.labelField
                onTextEdited: form.label = text
            }
        }
        Inputs {
            secrets: false
            formModel: form
            colors: sheetForm.colors
        }
    }
    SheetSection {
        colors: sheetForm.colors
        title: L10n.credentialsSection
        Inputs {
            secrets: true
            formModel: form
            colors: sheetForm.colors
        }
    }
    // The host key of an SSH server this device does not trust yet (or
    // whose key changed): the key to compare, and the choice. Nothing has
    // been sent to the server but the key exchange.
    Item {
        id: hostKey
        objectName: "account-form-host-key"
        readonly property var prompt: form.hostKeyPrompt
        readonly property bool changed: prompt.problem === "changed"
        visible: prompt.title !== undefined
        implicitHeight: visible ? box.implicitHeight + 16 : 0
        // The question stands at the end of the body, often below what the
        // sheet shows: it comes into view when it is asked, and stays there
        // while the body grows to hold it.
        // Qt 6.4's types give Qt.callLater as a plain value.
        onVisibleChanged: if (visible) Qt.callLater(bringIntoView) // qmllint disable type
        function bringIntoView() {
            sheetForm.bringIntoView(hostKey)
        }
        Connections {
            target: sheetForm.flickable
            function onContentHeightChanged() { hostKey.bringIntoView() }
        }
        Rectangle {
            id: box
            x: 20
            y: 8
            width: parent.width - 40
            implicitHeight: keyColumn.implicitHeight + 28
            color: "transparent"
            border.width: 1
            border.color: hostKey.changed ? sheetForm.colors.danger : sheetForm.colors.hairline
            Column {
                id: keyColumn
                x: 14
                y: 14
                width: parent.width - 28
                spacing: 8
                Text {
                    objectName: "host-key-title"
                    width: parent.width
                    text: hostKey.prompt.title || ""
                    font.family: Theme.bodyFont
                    font.pointSize: KitLayout.points(13)
                    font.weight: Font.DemiBold
                    color: hostKey.changed ? sheetForm.colors.danger : sheetForm.colors.ink
                    wrapMode: Text.Wrap
                }
                Text {
                    objectName: "host-key-body"
                    width: parent.width
                    text: hostKey.prompt.body || ""
                    font.family: Theme.bodyFont
                    font.pointSize: KitLayout.points(12)
                    lineHeightMode: Text.FixedHeight
                    lineHeight: 12 * 1.45
                    color: sheetForm.colors.inkSecondary
                    wrapMode: Text.Wrap
                }
                Repeater {
                    model: hostKey.visible
                           ? [{ label: hostKey.prompt.shownLabel, key: hostKey.prompt.shownKey,
                                name: "host-key-shown" }].concat(
                                 (hostKey.prompt.storedKeys || []).map(function (k, i) {
                                     return { label: hostKey.prompt.storedLabel, key: k,
                                              name: "host-key-stored-" + i } }))
                           : []
                    delegate: Column {
                        id: keyEntry
                        required property var modelData
                        width: keyColumn.width
                        spacing: 2
                        Text {
                            text: keyEntry.modelData.label
                            font.family: Theme.bodyFont
                            font.pointSize: KitLayout.points(11)
                            color: sheetForm.colors.inkMuted
                        }
                        MonoText {
                            objectName: keyEntry.modelData.name
                            width: parent.width
                            colors: sheetForm.colors
                            size: 11.5
                            text: keyEntry.modelData.key
                            wrapMode: Text.WrapAnywhere
                        }
                    }
                }
                Row {
                    width: parent.width
                    spacing: 10
                    // Half the row each, unless the trust label needs more.
                    BlockButton {
                        width: parent.width - 10 - trustButton.width
                        colors: sheetForm.colors
                        controlKey: "host-key-cancel"
                        label: L10n.cancelAction
                        tapAction: function () { form.dismissHostKey() }
                    }
                    BlockButton {
                        id: trustButton
                        width: Math.max((parent.width - 10) / 2, naturalWidth)
                        colors: sheetForm.colors
                        controlKey: "host-key-trust"
                        label: hostKey.prompt.trustLabel || ""
                        fill: hostKey.changed ? sheetForm.colors.danger : sheetForm.colors.accent
                        textColor: sheetForm.colors.onAccent
                        tapAction: form.testing || form.saving ? null : sheetForm.trustHostKey
                    }
                }
            }
        }
    }
    // The outcome of Test connection (or of a refused save) stands below
    // the inputs, often below what the sheet shows: it comes into view when
    // it arrives, also while the body grows to hold it.
    Item {
        id: resultLine
        objectName: "account-form-result-line"
        visible: form.result !== ""
        implicitHeight: visible ? resultText.implicitHeight + 16 : 0
        function bringIntoView() {
            if (visible && !hostKey.visible)
                sheetForm.bringIntoView(resultLine)
        }
        onVisibleChanged: arrived()
        function arrived() {
            if (!visible)
                return
            following.restart()
            // Qt 6.4's types give Qt.callLater as a plain value.
            Qt.callLater(bringIntoView) // qmllint disable type
        }
        Timer {
            id: following
            interval: 300
        }
        Connections {
            target: sheetForm.flickable
            function onContentHeightChanged() { if (following.running) resultLine.bringIntoView() }
        }
        Connections {
            target: form
            function onStateChanged() { resultLine.arrived() }
        }
        Rectangle {
            objectName: "account-form-result-dot"
            x: 20
            y: 8 + 3
            width: 8
            height: 8
            radius: 4
            color: form.resultOk ? sheetForm.colors.successTone : sheetForm.colors.danger
        }
        Text {
            id: resultText
            objectName: "account-form-result"
            x: 20 + 8 + 9
            y: 8
            width: parent.width - x - 20
            text: form.result
            font.family: Theme.bodyFont
            font.pointSize: KitLayout.points(12)
            lineHeightMode: Text.FixedHeight
            lineHeight: 12 * 1.45
            color: form.resultOk ? sheetForm.colors.inkSecondary : sheetForm.colors.danger
            wrapMode: Text.Wrap
        }
    }
    Item {
        implicitHeight: note.implicitHeight + 24
        FootNote {
            id: note
            x: 20
            y: 8
            width: parent.width - 40
            colors: sheetForm.colors
            size: 11.5
            text: L10n.credentialsStorageNote
        }
    }
}
