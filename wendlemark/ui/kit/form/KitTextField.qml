import QtQuick
import QtQuick.Controls
import Wendlemark.Kit

// The form's text field: filled, square, an inkFaint outline that turns
// accent and 1.5 wide while the field has focus.
TextField {
    id: control

    property Palette colors: NativeColors.current
    property string controlKey
    // The field's name for a screen reader (default: the placeholder). A
    // password field keeps it: Qt 6.4 drops a password field's
    // Accessible.name, and the kit's accessible items read this instead.
    property string accessibleName: placeholderText

    objectName: controlKey
    implicitHeight: Math.max(40, contentHeight + topPadding + bottomPadding)
    leftPadding: 11
    rightPadding: 11
    topPadding: 12
    bottomPadding: 12
    font.pointSize: KitLayout.points(13)
    color: colors.ink
    placeholderTextColor: colors.inkMuted
    selectionColor: Kit.alpha(colors.accent, 0.3)
    selectedTextColor: colors.ink
    Accessible.name: accessibleName

    background: Rectangle {
        objectName: "text-field-background"
        color: control.colors.fieldFill
        border.width: control.activeFocus ? 1.5 : 1
        border.color: control.activeFocus ? control.colors.accent : control.colors.inkFaint
    }
}
