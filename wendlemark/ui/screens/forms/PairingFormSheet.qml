import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.State
import Wendlemark.Screens

// The pairing form: folder, direction, destination and schedule. Nothing
// is stored before Save; its model decides every value and text.
SheetScaffold {
    id: sheetForm

    // The pairing edited; one without an id (the default): a new one.
    property pairing pairing

    // Shared with the folder dialog's answer, which must not touch the form
    // once it is gone.
    readonly property var life: ({ open: true })

    // The form's state (tests and screenshots read it).
    readonly property alias model: form

    objectName: "pairingForm"
    title: form.title
    submitsOnEnter: true
    holdsChanges: form.changed

    PairingFormModel {
        id: form
        catalogue: L10n
        pairing: sheetForm.pairing
        accounts: Accounts
        deviceName: Settings.value.deviceName
        compact: sheetForm.compact
    }

    Component.onDestruction: life.open = false

    // The dialog is a window of its own: once it has gone (and the form's
    // window has the keyboard back), the control that opened the dialog has
    // the focus again, shown as it was when the keyboard opened it.
    function pickFolder() {
        const life = sheetForm.life
        const window = sheetForm.Window.window
        const opener = window ? window.activeFocusItem : null
        const keyboard = !!opener && opener.visualFocus === true
        FolderDialog.choose(function (result) {
            if (!life.open)
                return
            if (result.ok && result.value)
                form.localPath = result.value
            if (opener)
                opener.forceActiveFocus(keyboard ? Qt.TabFocusReason : Qt.OtherFocusReason)
        })
    }

    function create() {
        const messenger = Messenger
        const built = form.build()
        // The form answers with a map, whose keys the tools cannot see.
        if (!built.ok) { // qmllint disable type
            messenger.show(built.error)
            return
        }
        const stored = built.editing ? Pairings.update(built.value) : Pairings.add(built.value)
        if (!stored.ok) {
            messenger.show(form.saveFailedText(stored.error || ""))
            return
        }
        sheetForm.sheet.close(undefined)
    }

    actions: [
        {
            label: L10n.cancelAction,
            style: SheetActionStyle.outlined,
            flex: 1,
            key: "pairing-form-cancel",
            onPressed: function () { sheetForm.sheet.close(undefined) }
        },
        {
            label: form.editing ? L10n.saveChangesAction : L10n.createPairingAction,
            style: SheetActionStyle.filled,
            flex: 1.4,
            key: "pairing-form-save",
            onPressed: sheetForm.create
        }
    ]

    SheetSection {
        colors: sheetForm.colors
        title: L10n.folderSection
        LabeledField {
            colors: sheetForm.colors
            label: L10n.nameField
            KitTextField {
                controlKey: "pairing-name"
                colors: sheetForm.colors
                text: form.name
                placeholderText: L10n.pairingNameExample
                Accessible.name: L10n.nameField
                onTextEdited: form.name = text
            }
        }
        FieldGap {}
        FolderPicker {
            colors: sheetForm.colors
            path: form.localPath
            pickAction: sheetForm.pickFolder
        }
    }
    SheetSection {
        colors: sheetForm.colors
        title: L10n.directionSection
        SegmentedGrid {
            objectName: "pairing-direction"
            colors: sheetForm.colors
            cellHeight: 44
            labelSize: 13
            selected: form.direction
            items: [
                { value: "push", label: L10n.pushDirection, detail: "\u2192" },
                { value: "pull", label: L10n.pullDirection, detail: "\u2190" },
                { value: "twoWay", label: L10n.twoWayDirection, detail: "\u21C4" }
            ]
            changeAction: function (value) { form.direction = value }
        }
        Item {
            width: 1
            height: 12
        }
        ProseText {
            objectName: "pairing-explainer"
            colors: sheetForm.colors
            text: form.explainer
        }
    }
    SheetSection {
        colors: sheetForm.colors
        title: L10n.destinationSection
        LabeledField {
            colors: sheetForm.colors
            label: L10n.accountField
            SelectField {
                controlKey: "pairing-account"
                colors: sheetForm.colors
                items: form.accountItems
                value: form.accountId !== "" ? form.accountId : null
                hint: L10n.chooseAccountHint
                changeAction: function (value) { form.accountId = value }
            }
        }
        FieldGap {}
        LabeledField {
            objectName: "pairing-prefix-field"
            colors: sheetForm.colors
            label: form.prefixLabel
            help: form.prefixHelp
            KitTextField {
                controlKey: "pairing-prefix"
                colors: sheetForm.colors
                text: form.remotePrefix
                placeholderText: L10n.remoteFolderExample
                font.family: Theme.monoFont
                font.pointSize: KitLayout.points(12.5)
                Accessible.name: form.prefixLabel
                onTextEdited: form.remotePrefix = text
            }
        }
    }
    SheetSection {
        colors: sheetForm.colors
        title: L10n.scheduleSection
        Item {
            implicitHeight: Math.max(run.implicitHeight, concurrencyBox.implicitHeight)
            LabeledField {
                id: run
                width: parent.width - (concurrencyBox.visible ? 12 + 120 : 0)
                colors: sheetForm.colors
                label: L10n.runField
                SelectField {
                    controlKey: "pairing-schedule"
                    colors: sheetForm.colors
                    items: form.scheduleItems
                    value: form.scheduleValue
                    changeAction: function (value) { form.setSchedule(value) }
                }
            }
            LabeledField {
                id: concurrencyBox
                visible: !sheetForm.compact
                x: parent.width - 120
                width: 120
                colors: sheetForm.colors
                label: L10n.concurrencyField
                SelectField {
                    controlKey: "pairing-concurrency"
                    colors: sheetForm.colors
                    items: [{ value: 1, text: "1" }, { value: 2, text: "2" },
                            { value: 4, text: "4" }, { value: 8, text: "8" }]
                    value: form.concurrency
                    changeAction: function (value) { form.concurrency = value }
                }
            }
        }
    }
}
