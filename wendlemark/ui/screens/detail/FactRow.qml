import QtQuick
import QtQuick.Controls
import Wendlemark.Kit
import Wendlemark.L10n

// One fact of the compact list: the label at the left, the value at the
// right (accent when flagged); tappable with an action.
HairlineRow {
    id: fact

    property string label
    property string value
    property bool accent: false
    property bool first: false
    property string controlKey
    // A run's bytes done, 0 to 1, in a bar under the value; none below 0.
    property real progress: -1

    objectName: controlKey
    topLine: first
    minHeight: 44
    leftPadding: 20
    rightPadding: 20
    semanticLabel: label + ": " + value

    // Centred in the row's 44 (one line each, well below it; a value of
    // two lines makes the row taller).
    Item {
        width: parent.width
        height: Math.max(caption.implicitHeight, valueText.implicitHeight)
        y: Math.max(0, (fact.minHeight - 1 - height) / 2)
        EyebrowText {
            id: caption
            colors: fact.colors
            anchors.verticalCenter: parent.verticalCenter
            text: fact.label.toUpperCase()
        }
        Text {
            id: valueText
            objectName: "value"
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: parent.right
            width: Math.max(0, parent.width - caption.implicitWidth - 16)
            horizontalAlignment: Text.AlignRight
            text: fact.value
            font.family: Theme.bodyFont
            font.pointSize: KitLayout.points(13)
            color: fact.accent ? fact.colors.accent : fact.colors.ink
            // A long schedule in some languages takes a second line rather
            // than losing its next run.
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        ProgressLine {
            objectName: "progress"
            anchors.top: valueText.bottom
            anchors.topMargin: 5
            anchors.right: parent.right
            width: Math.min(valueText.width, 140)
            colors: fact.colors
            value: fact.progress
        }
    }
}
