pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Wendlemark.Kit
import Wendlemark.Screens
import Wendlemark.State

// One input of the account form, by the field's type: a switch row, a
// single-line field (obscured for a credential) or a three-line field for
// a pasted key. It reports each change to the form's model and takes its
// text from it only when it is built.
Item {
    id: input

    property Palette colors: NativeColors.current
    property AccountFormModel formModel: null
    // The row of the form's model ({fieldId, type, secret, label, help,
    // hint, value, checked}).
    property var field: ({})
    property bool checked: true
    property string error
    // Off: no control is made (a row that belongs to the form's other side).
    property bool active: true

    // The field while its row is there: a form's rows go before their
    // inputs when it closes, and the inputs' bindings may run in between.
    readonly property var row: field || ({})
    readonly property string fieldId: row.fieldId || ""
    readonly property string controlKey: "field-" + fieldId
    // A gone row keeps the control it had.
    readonly property Component kind: !active ? null
                                    : !field ? _madeOf
                                    : field.type === "boolean" ? switchInput
                                    : field.type === "multiline" ? blockInput : lineInput
    // The control made of `kind`, once the input is complete, as a Loader
    // would make it: Qt 6.4's Loader refuses a component bound to its file,
    // and bound components are what let the controls name the input.
    property Item control: null
    property Component _madeOf: null
    property bool _complete: false

    implicitHeight: control ? control.implicitHeight : 0

    onKindChanged: if (_complete) make()
    Component.onCompleted: {
        _complete = true
        make()
    }
    function make() {
        if (kind === _madeOf)
            return
        if (control !== null) {
            control.visible = false
            control.destroy()
            control = null
        }
        _madeOf = kind
        if (kind !== null)
            control = kind.createObject(input, {
                width: Qt.binding(function () { return input.width })
            }) as Item
    }

    Component {
        id: switchInput
        SwitchRow {
            objectName: input.controlKey
            colors: input.colors
            label: input.row.label || ""
            help: input.row.help || ""
            value: input.checked
            changeAction: function (on) {
                if (input.formModel && input.field)
                    input.formModel.setChecked(input.fieldId, on)
            }
        }
    }
    Component {
        id: lineInput
        FormField {
            colors: input.colors
            label: input.row.label || ""
            help: input.row.help || ""
            error: input.error
            KitTextField {
                controlKey: input.controlKey
                colors: input.colors
                text: input.row.value || ""
                echoMode: input.row.secret ? TextInput.Password : TextInput.Normal
                passwordCharacter: "\u2022"
                inputMethodHints: input.row.secret ? Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                                                   : Qt.ImhNoAutoUppercase
                font.family: input.row.secret ? Theme.bodyFont : Theme.monoFont
                font.pointSize: KitLayout.points(input.row.secret ? 13 : 12.5)
                font.letterSpacing: input.row.secret ? 2.3 : 0
                accessibleName: input.row.label || ""
                onTextEdited: if (input.formModel && input.field) input.formModel.setValue(input.fieldId, text)
            }
        }
    }
    Component {
        id: blockInput
        FormField {
            colors: input.colors
            label: input.row.label || ""
            help: input.row.help || ""
            error: input.error
            TextArea {
                id: area
                objectName: input.controlKey
                readonly property real lineHeightPx: 11.5 * 1.5
                text: input.row.value || ""
                color: input.colors.ink
                font.family: Theme.monoFont
                font.pointSize: KitLayout.points(11.5)
                wrapMode: TextEdit.WrapAnywhere
                inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                leftPadding: 11
                rightPadding: 11
                topPadding: 10
                bottomPadding: 10
                implicitHeight: Math.ceil(lineHeightPx * 3) + topPadding + bottomPadding
                height: implicitHeight
                selectionColor: Kit.alpha(input.colors.accent, 0.3)
                selectedTextColor: input.colors.ink
                Accessible.name: input.row.label || ""
                // A key never holds a tab: Tab and Shift+Tab leave the field,
                // as in every other field of the form.
                Keys.onTabPressed: function (event) {
                    event.accepted = true
                    area.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                }
                Keys.onBacktabPressed: function (event) {
                    event.accepted = true
                    area.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                }
                onTextChanged: if (input.formModel && input.field) input.formModel.setValue(input.fieldId, text)
                background: Rectangle {
                    color: input.colors.fieldFill
                    border.width: area.activeFocus ? 1.5 : 1
                    border.color: area.activeFocus ? input.colors.accent : input.colors.inkFaint
                }
                Accessible.description: hint.text
                // The hint over the empty field, on as many of its three
                // lines as it takes (the style's own placeholder keeps to
                // one line and cuts the rest).
                Text {
                    id: hint
                    objectName: input.controlKey + "-hint"
                    x: area.leftPadding
                    y: area.topPadding
                    width: area.width - area.leftPadding - area.rightPadding
                    visible: area.length === 0 && area.preeditText === ""
                    text: input.row.hint || ""
                    color: input.colors.inkMuted
                    font: area.font
                    wrapMode: Text.WordWrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    Accessible.ignored: true
                }
            }
        }
    }
}
