import QtQuick
import Wendlemark.Kit

// One line of a table: a HairlineRow with 30 of side padding whose cells
// stand at the x and width of the table's shared TableLayout, clipped,
// centred (or stretched to the line's height). Cells beyond the columns
// are not shown.
HairlineRow {
    id: root

    property TableLayout layout
    property list<Item> cells
    property bool stretch: false

    leftPadding: 30
    rightPadding: 30
    minHeight: 44
    height: minHeight

    Item {
        id: cellBox
        width: parent.width
        height: root.height - 1
        onHeightChanged: if (root._complete) root.placeCells()
    }

    // Placed by assignment when the table's widths or the line change, not
    // by bindings per cell: a long list creates lines while it scrolls. The
    // cells a line is made with arrive one by one; they are placed once, when
    // the line is complete.
    property bool _complete: false
    onCellsChanged: if (_complete) placeCells()
    onStretchChanged: if (_complete) placeCells()
    Component.onCompleted: {
        _complete = true
        placeCells()
    }
    Connections {
        target: root.layout
        function onLayoutChanged() { root.placeCells() }
    }

    function placeCells() {
        const widths = layout ? layout.widths : []
        const offsets = layout ? layout.offsets : []
        for (let i = 0; i < cells.length; ++i) {
            const cell = cells[i]
            cell.parent = cellBox
            cell.clip = true
            cell.visible = i < widths.length
            cell.x = offsets[i] || 0
            cell.width = widths[i] || 0
            if (stretch) {
                cell.y = 0
                cell.height = cellBox.height
            } else {
                cell.y = (cellBox.height - cell.height) / 2
            }
        }
    }
}
