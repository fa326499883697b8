import QtQuick
import Wendlemark.Kit

// One run in the desktop activity table: time, pairing, result, counts and
// duration, 46 high, not clickable. The result of a completed run is plain
// ink; any other in its status colour.
TableLine {
    id: line

    required property string time
    required property string name
    required property string statusLabel
    required property string statusRole
    required property bool ok
    required property string counts
    required property string took

    minHeight: 46
    cells: [
        MonoText {
            colors: line.colors
            size: 11.5
            text: line.time
        },
        Text {
            text: line.name
            color: line.colors.ink
            font.family: Theme.bodyFont
            font.pointSize: KitLayout.points(14)
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            Fit.elides: Fit.Name
            maximumLineCount: 1
            // Whole where the other columns have room to spare, up to a
            // usual name's length.
            readonly property real tableNeed: Math.min(implicitWidth, 140)
        },
        Text {
            objectName: "activity-result"
            text: line.statusLabel
            color: line.ok ? line.colors.ink : line.colors[line.statusRole]
            font.family: Theme.bodyFont
            font.pointSize: KitLayout.points(12.5)
            font.weight: line.ok ? Font.Normal : Font.DemiBold
            // A status never loses its end: a long translation takes a
            // second line.
            wrapMode: Text.WordWrap
            elide: Text.ElideRight
            maximumLineCount: 2
        },
        MonoText {
            colors: line.colors
            size: 11.5
            text: line.counts
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
            Fit.elides: Fit.Detail
            // Whole where the other columns have room to spare, up to
            // the counts' usual length: a run's notes after them are cut.
            readonly property real tableNeed: Math.min(implicitWidth, 200)
        },
        MonoText {
            colors: line.colors
            size: 11.5
            text: line.took
            horizontalAlignment: Text.AlignRight
        }
    ]
}
