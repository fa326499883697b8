pragma ComponentBehavior: Bound
import QtQuick
import Wendlemark.Kit

// The pairings table, at the width it is given.
Item {
    id: page

    readonly property Palette colors: NativeColors.current
    required property var columns
    required property var rows
    // At most 700 wide, else the whole width.
    required property bool narrow

Column {
    id: tableColumn
    width: page.narrow ? Math.min(700, page.width) : page.width
    TableLayout {
        id: tableLayout
        columns: page.columns
        width: tableColumn.width - 60
    }
    DesktopHeader {
        title: "Pairings"
        subtitle: "3 pairings"
    }
    TableHeader {
        layout: tableLayout
        height: 30
    }
    Repeater {
        model: page.rows
        TableLine {
            id: line
            required property var modelData
            layout: tableLayout
            minHeight: 52
            tapAction: function () {}
            semanticLabel: modelData[0]
            cells: [
                Text { text: line.modelData[0]; font.pixelSize: 13; font.weight: Font.DemiBold; color: page.colors.ink; elide: Text.ElideRight; Fit.elides: Fit.Name },
                MonoText { text: line.modelData[1]; size: 12; elide: Text.ElideRight; Fit.elides: Fit.Path },
                Text { text: line.modelData[2]; font.pixelSize: 12; color: page.colors.inkSecondary; elide: Text.ElideRight },
                Text { text: line.modelData[3]; font.pixelSize: 12; color: page.colors.inkMuted },
                MonoText { text: line.modelData[4]; size: 12; horizontalAlignment: Text.AlignRight },
                Text { text: line.modelData[5]; font.pixelSize: 13; font.weight: Font.DemiBold; color: page.colors.accent; horizontalAlignment: Text.AlignRight }
            ]
        }
    }
    DayBand { label: "Yesterday" }
}
}
