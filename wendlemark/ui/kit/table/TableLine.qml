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
    }

    onCellsChanged: placeCells()
    Component.onCompleted: placeCells()

    function placeCells() {
        for (let i = 0; i < cells.length; ++i) {
            const cell = cells[i]
            const index = i
            cell.parent = cellBox
            cell.clip = true
            cell.visible = Qt.binding(function () {
                return root.layout !== null && index < root.layout.widths.length
            })
            cell.x = Qt.binding(function () {
                return root.layout ? (root.layout.offsets[index] || 0) : 0
            })
            cell.width = Qt.binding(function () {
                return root.layout ? (root.layout.widths[index] || 0) : 0
            })
            if (stretch) {
                cell.y = 0
                cell.height = Qt.binding(function () { return cellBox.height })
            } else {
                cell.y = Qt.binding(function () { return (cellBox.height - cell.height) / 2 })
            }
        }
    }
}
