import QtQuick
import Wendlemark.Kit

// One line of a table: a HairlineRow with 30 of side padding whose cells
// stand at the x and width of the table's shared TableLayout, clipped,
// centred (or stretched to the line's height); a one-line text cell too
// long for its column is elided, a right-aligned one first takes the gap
// before its column. Cells beyond the columns are not shown, nor cells a
// line no longer has. Each cell offers the layout the room it needs to
// show whole (TableLayout.offer): a text the width of its lines (a text
// that may be cut by design, Fit.elides, needs nothing), any other cell its
// `tableNeed` when it has one.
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
    // The cells last placed: one the line no longer has is hidden.
    property var _placed: []
    onCellsChanged: if (_complete) {
        for (let i = 0; i < _placed.length; ++i) {
            if (_placedIndex(_placed[i]) < 0)
                _placed[i].visible = false
        }
        offerNeeds()
        placeCells()
    }
    onStretchChanged: if (_complete) placeCells()
    Component.onCompleted: {
        _complete = true
        offerNeeds()
        placeCells()
    }
    Connections {
        target: root.layout
        function onLayoutChanged() { root.placeCells() }
        function onColumnsChanged() { root.offerNeeds() }
    }

    function _placedIndex(item) {
        for (let i = 0; i < cells.length; ++i) {
            if (cells[i] === item)
                return i
        }
        return -1
    }

    property var _heightWatched: []
    function centreCells() {
        if (stretch)
            return
        for (let i = 0; i < cells.length; ++i)
            cells[i].y = (cellBox.height - cells[i].height) / 2
    }

    // The room a cell needs to show whole; 0 for none.
    function needOf(cell) {
        if (cell.tableNeed !== undefined)
            return cell.tableNeed
        if (cell.truncated === undefined || cell.text === "" || cell.Fit.elides !== Fit.Never)
            return 0
        if (cell.wrapMode === Text.NoWrap)
            return cell.implicitWidth
        return KitLayout.widthForLines(cell.text, cell.font, cell.maximumLineCount)
    }

    function offerNeeds() {
        if (!layout || !_complete)
            return
        for (let i = 0; i < cells.length; ++i) {
            const cell = cells[i]
            if (_needWatched.indexOf(cell) < 0) {
                _needWatched.push(cell)
                if (cell.tableNeed !== undefined)
                    cell.tableNeedChanged.connect(root.offerNeeds)
                else if (cell.truncated !== undefined)
                    cell.implicitWidthChanged.connect(root.offerNeeds)
            }
            const need = needOf(cell)
            if (need > 0)
                layout.offer(i, need)
        }
    }
    property var _needWatched: []

    // The text cells whose width is watched (see placeCells).
    property var _watched: []

    function placeCells() {
        const widths = layout ? layout.widths : []
        const offsets = layout ? layout.offsets : []
        const placed = []
        for (let c = 0; c < cells.length; ++c)
            placed.push(cells[c])
        _placed = placed
        for (let i = 0; i < cells.length; ++i) {
            const cell = cells[i]
            cell.parent = cellBox
            cell.clip = true
            cell.visible = i < widths.length
            let x = offsets[i] || 0
            let width = widths[i] || 0
            // A one-line text is never cut mid-letter by its cell: it ends
            // in an ellipsis (and so reads whole in its tool tip). A figure,
            // right-aligned, would lose its leading digits: wider than its
            // column, it first takes the gap before it, where its neighbour
            // ends anyway, and only then shows an ellipsis on its left.
            if (cell.truncated !== undefined && cell.wrapMode === Text.NoWrap) {
                if (cell.horizontalAlignment === Text.AlignRight) {
                    const borrow = i === 0 ? 0 : Math.min(20, Math.max(0, Math.ceil(cell.implicitWidth) - width))
                    x -= borrow
                    width += borrow
                    if (cell.elide === Text.ElideNone)
                        cell.elide = Text.ElideLeft
                } else if (cell.elide === Text.ElideNone) {
                    cell.elide = Text.ElideRight
                }
                if (_watched.indexOf(cell) < 0) {
                    _watched.push(cell)
                    cell.implicitWidthChanged.connect(root.placeCells)
                }
            }
            if (_heightWatched.indexOf(cell) < 0) {
                // A cell whose text wraps anew at its width is centred
                // again at its new height.
                _heightWatched.push(cell)
                cell.heightChanged.connect(root.centreCells)
            }
            cell.x = x
            cell.width = width
            if (stretch) {
                cell.y = 0
                cell.height = cellBox.height
            } else {
                cell.y = (cellBox.height - cell.height) / 2
            }
        }
    }
}
