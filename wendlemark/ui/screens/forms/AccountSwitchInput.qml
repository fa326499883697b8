import QtQuick
import Wendlemark.Kit
import Wendlemark.Screens

// An AccountInput for a yes-or-no field: a switch row.
SwitchRow {
    id: box

    required property AccountInput input

    objectName: box.input.controlKey
    colors: box.input.colors
    label: box.input.field.label || ""
    help: box.input.field.help || ""
    value: box.input.checked
    changeAction: function (on) { box.input.formModel.setChecked(box.input.fieldId, on) }
}
