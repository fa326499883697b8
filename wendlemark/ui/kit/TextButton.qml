import QtQuick
import QtQuick.Controls
import Wendlemark.Kit

// The flat text button: accent text, 13/600, at least 44 × 44, square;
// the focus ring and Return and Enter as every kit button has them.
Button {
    id: control

    property Palette colors: NativeColors.current

    implicitWidth: Math.max(44, contentItem.implicitWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(44, contentItem.implicitHeight + topPadding + bottomPadding)
    leftPadding: 12
    rightPadding: 12
    flat: true
    focusPolicy: Qt.StrongFocus
    Keys.onReturnPressed: function (event) {
        event.accepted = true
        if (!event.isAutoRepeat)
            clicked()
    }
    Keys.onEnterPressed: function (event) {
        event.accepted = true
        if (!event.isAutoRepeat)
            clicked()
    }

    FocusRing {
        colors: control.colors
        shown: control.visualFocus
    }

    contentItem: Text {
        text: control.text
        font: Kit.text.labelLarge
        color: control.enabled ? control.colors.accent : control.colors.inkFaint
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        radius: 0
        color: control.visualFocus ? Kit.alpha(control.colors.accent, Kit.focusOpacity)
             : control.down ? Kit.alpha(control.colors.ink, Kit.pressOpacity)
             : control.hovered ? Kit.alpha(control.colors.ink, Kit.hoverOpacity)
             : "transparent"
    }
}
