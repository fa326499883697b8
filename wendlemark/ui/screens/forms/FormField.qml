import QtQuick
import Wendlemark.Kit

// A labelled input of the forms: its help below, or in its place the
// input's "Required" message in danger until the next Save.
Column {
    id: root

    property Palette colors: NativeColors.current
    property string label
    property string help
    property string error
    default property alias field: labelled.field

    width: parent ? parent.width : 0

    LabeledField {
        id: labelled
        width: root.width
        colors: root.colors
        label: root.label
        help: root.error === "" ? root.help : ""
    }
    Item {
        visible: root.error !== ""
        width: 1
        height: 6
    }
    Text {
        objectName: "field-error"
        visible: root.error !== ""
        width: root.width
        text: root.error
        font.family: Theme.bodyFont
        font.pointSize: KitLayout.points(11.5)
        lineHeightMode: Text.FixedHeight
        lineHeight: 11.5 * 1.45
        color: root.colors.danger
        wrapMode: Text.Wrap
    }
}
