import QtQuick
import Wendlemark.Kit

// A SheetButton in the outlined, filled or danger style.
BlockButton {
    required property SheetButton owner

    colors: owner.colors
    label: owner.action.label || ""
    tapAction: owner.pressed
    controlKey: owner.action.key || ""
    height: owner.height
    implicitHeight: owner.height
    implicitWidth: Math.ceil(contentItem.implicitWidth) + leftPadding + rightPadding
    fill: owner.style === SheetActionStyle.filled ? owner.colors.accent : null
    borderColor: owner.style === SheetActionStyle.danger ? owner.colors.danger : null
    textColor: owner.style === SheetActionStyle.danger ? owner.colors.danger : null
}
