import QtQuick
import QtQuick.Controls
import Wendlemark.Kit
import Wendlemark.L10n

// One cell of the desktop fact strip: the label upper-cased in the small
// mono caption style and, 8 below, the value (semibold in the warning
// colour). With an action the whole cell is a button.
KitButton {
    id: cell

    property string label
    property string value
    // A palette colour or null (ink).
    property var valueColor: null
    property var tapAction: null
    property string controlKey
    property real textInset: 20
    // A run's bytes done, 0 to 1, in a bar under the value; none below 0.
    property real progress: -1

    objectName: controlKey
    enabled: tapAction !== null
    hoverEnabled: enabled
    padding: 0
    implicitHeight: column.implicitHeight + 36
    focusPolicy: enabled ? Qt.StrongFocus : Qt.NoFocus
    Accessible.role: tapAction !== null ? Accessible.Button : Accessible.StaticText
    Accessible.name: label + ": " + value
    // Qt 6.4's QML has no function-typed properties, so the action is a var.
    onClicked: if (tapAction) tapAction() // qmllint disable type

    background: Rectangle {
        color: cell.visualFocus ? Kit.alpha(cell.colors.accent, Kit.focusOpacity)
             : cell.down ? Kit.alpha(cell.colors.ink, Kit.pressOpacity)
             : cell.hovered ? Kit.alpha(cell.colors.ink, Kit.hoverOpacity)
             : "transparent"
    }
    // Its parts measure each other by id, so it is built at once, not deferred.
    contentItem: Item { // qmllint disable deferred-property-id
        Column {
            id: column
            x: cell.textInset
            y: 18
            width: parent.width - cell.textInset - 16
            spacing: 8
            MonoText {
                colors: cell.colors
                width: parent.width
                size: 10
                font.letterSpacing: 0.8
                color: cell.colors.inkMuted
                text: cell.label.toUpperCase()
                // A long label in some languages ("PARALLELE
                // ÜBERTRAGUNGEN") takes a second line in a narrow window.
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "value"
                width: parent.width
                text: cell.value
                font.family: Theme.bodyFont
                font.pointSize: KitLayout.points(13)
                font.weight: cell.valueColor !== null
                             && Qt.colorEqual(cell.valueColor, cell.colors.warning)
                             ? Font.DemiBold : Font.Normal
                color: cell.valueColor !== null ? cell.valueColor : cell.colors.ink
                // A long schedule in some languages takes a second line, in
                // the smallest window a third, rather than losing its next
                // run; the strip grows with it.
                wrapMode: Text.Wrap
            }
            ProgressLine {
                objectName: "progress"
                width: parent.width
                colors: cell.colors
                value: cell.progress
            }
        }
    }
}
