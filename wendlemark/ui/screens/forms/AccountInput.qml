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

    readonly property string fieldId: field.fieldId || ""
    readonly property string controlKey: "field-" + fieldId

    implicitHeight: loader.item ? loader.item.implicitHeight : 0

    Loader {
        id: loader
        width: input.width
        sourceComponent: input.field.type === "boolean" ? switchInput
                       : input.field.type === "multiline" ? blockInput : lineInput
    }

    Component {
        id: switchInput
        SwitchRow {
            objectName: input.controlKey
            colors: input.colors
            label: input.field.label || ""
            help: input.field.help || ""
            value: input.checked
            changeAction: function (on) { input.formModel.setChecked(input.fieldId, on) }
        }
    }
    Component {
        id: lineInput
        FormField {
            colors: input.colors
            label: input.field.label || ""
            help: input.field.help || ""
            error: input.error
            KitTextField {
                controlKey: input.controlKey
                colors: input.colors
                text: input.field.value || ""
                echoMode: input.field.secret ? TextInput.Password : TextInput.Normal
                passwordCharacter: "\u2022"
                inputMethodHints: input.field.secret ? Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                                                     : Qt.ImhNoAutoUppercase
                font.family: input.field.secret ? Theme.bodyFont : Theme.monoFont
                font.pointSize: KitLayout.points(input.field.secret ? 13 : 12.5)
                font.letterSpacing: input.field.secret ? 2.3 : 0
                Accessible.name: input.field.label || ""
                onTextEdited: input.formModel.setValue(input.fieldId, text)
            }
        }
    }
    Component {
        id: blockInput
        FormField {
            colors: input.colors
            label: input.field.label || ""
            help: input.field.help || ""
            error: input.error
            TextArea {
                id: area
                objectName: input.controlKey
                readonly property real lineHeightPx: 11.5 * 1.5
                text: input.field.value || ""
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
                Accessible.name: input.field.label || ""
                onTextChanged: input.formModel.setValue(input.fieldId, text)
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
                    text: input.field.hint || ""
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
