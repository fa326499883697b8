import QtQuick
import QtQuick.Controls
import Wendlemark.Kit
import Wendlemark.Screens

// An AccountInput of three lines, for a pasted key.
FormField {
    id: box

    required property AccountInput input

    colors: box.input.colors
    label: box.input.field.label || ""
    help: box.input.field.help || ""
    error: box.input.error
    TextArea {
        id: area
        objectName: box.input.controlKey
        readonly property real lineHeightPx: 11.5 * 1.5
        text: box.input.field.value || ""
        color: box.input.colors.ink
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
        selectionColor: Kit.alpha(box.input.colors.accent, 0.3)
        selectedTextColor: box.input.colors.ink
        Accessible.name: box.input.field.label || ""
        onTextChanged: box.input.formModel.setValue(box.input.fieldId, text)
        background: Rectangle {
            color: box.input.colors.fieldFill
            border.width: area.activeFocus ? 1.5 : 1
            border.color: area.activeFocus ? box.input.colors.accent : box.input.colors.inkFaint
        }
        Accessible.description: hint.text
        // The hint over the empty field, on as many of its three
        // lines as it takes (the style's own placeholder keeps to
        // one line and cuts the rest).
        Text {
            id: hint
            objectName: box.input.controlKey + "-hint"
            x: area.leftPadding
            y: area.topPadding
            width: area.width - area.leftPadding - area.rightPadding
            visible: area.length === 0 && area.preeditText === ""
            text: box.input.field.hint || ""
            color: box.input.colors.inkMuted
            font: area.font
            wrapMode: Text.WordWrap
            maximumLineCount: 3
            elide: Text.ElideRight
            Accessible.ignored: true
        }
    }
}
