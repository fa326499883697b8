import QtQuick
import Wendlemark.Kit
import Wendlemark.State
import Wendlemark.Screens

// One row of the account form's inputs: the field, and its port in a box
// 82 wide beside it when the field has one.
Column {
    id: row

    required property AccountFormModel formModel
    required property Palette colors
    // On the credentials side.
    required property bool secrets
    required property int index
    // The form model's row of the field, and of its port or null.
    required property var field
    required property var port

    FieldGap {
        visible: !row.secrets || row.index !== row.formModel.settingCount()
    }
    Item {
        width: row.width
        implicitHeight: Math.max(main.implicitHeight, beside.implicitHeight)
        AccountInput {
            id: main
            width: parent.width - (row.port ? 12 + 82 : 0)
            colors: row.colors
            formModel: row.formModel
            field: row.field
            checked: row.field.checked
            error: row.formModel.errors[row.field.fieldId] || ""
        }
        // Built from its file, so that what it reads of the row is typed.
        Loader {
            id: beside
            active: row.port !== null
            x: parent.width - 82
            width: 82
            Component.onCompleted: setSource(Qt.resolvedUrl("AccountInput.qml"), {
                width: 82,
                colors: Qt.binding(function () { return row.colors }),
                formModel: row.formModel,
                field: Qt.binding(function () { return row.port }),
                error: Qt.binding(function () {
                    return row.port ? row.formModel.errors[row.port.fieldId] || "" : ""
                })
            })
        }
    }
}
