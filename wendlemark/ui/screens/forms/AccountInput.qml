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

    implicitHeight: loader.item ? (loader.item as Item).implicitHeight : 0

    // Each kind of input is built from its file with this input as its
    // owner, so that what it reads of the input is typed.
    Loader {
        id: loader
        width: input.width
        readonly property url kindFile: Qt.resolvedUrl(input.field.type === "boolean" ? "AccountSwitchInput.qml"
                                                       : input.field.type === "multiline" ? "AccountBlockInput.qml"
                                                       : "AccountLineInput.qml")
        onKindFileChanged: setSource(kindFile, { input: input })
        Component.onCompleted: setSource(kindFile, { input: input })
    }
}
