import QtQuick
import QtQuick.Controls
import Wendlemark.Kit
import Wendlemark.Screens

// An AccountInput on one line, obscured for a credential.
FormField {
    id: box

    required property AccountInput input

    colors: box.input.colors
    label: box.input.field.label || ""
    help: box.input.field.help || ""
    error: box.input.error
    KitTextField {
        controlKey: box.input.controlKey
        colors: box.input.colors
        text: box.input.field.value || ""
        echoMode: box.input.field.secret ? TextInput.Password : TextInput.Normal
        passwordCharacter: "\u2022"
        inputMethodHints: box.input.field.secret ? Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                                                 : Qt.ImhNoAutoUppercase
        font.family: box.input.field.secret ? Theme.bodyFont : Theme.monoFont
        font.pointSize: KitLayout.points(box.input.field.secret ? 13 : 12.5)
        font.letterSpacing: box.input.field.secret ? 2.3 : 0
        Accessible.name: box.input.field.label || ""
        onTextEdited: box.input.formModel.setValue(box.input.fieldId, text)
    }
}
