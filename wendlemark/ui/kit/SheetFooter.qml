pragma ComponentBehavior: Bound
import QtQuick
import Wendlemark.Kit

// The footer of a sheet (SheetScaffold passes its own textAction, actions
// and stackActions on) or of a full-screen page:
//
//     SheetFooter {
//         width: parent.width
//         textAction: ({ label: L10n.copyAction, onPressed: copy })
//         actions: [{ label: L10n.cancelAction, style: SheetActionStyle.outlined,
//                     onPressed: function () { sheet.close(false) } },
//                   { label: L10n.saveAction, style: SheetActionStyle.filled, flex: 1.4,
//                     key: "rule-save", onPressed: save }]
//     }
//
// A SheetAction is a plain object { label, onPressed (none: disabled),
// style (SheetActionStyle, default outlined), key (control identifier),
// flex (default 1: the share of a compact row) }.
Item {
    id: footer

    property Palette colors: NativeColors.current
    // { label, onPressed } or null.
    property var textAction: null
    property var actions: []
    property bool stackActions: false

    readonly property bool compact: Metrics.compact
    readonly property real gap: compact ? 10 : 8
    readonly property real innerWidth: Math.max(0, width - 40)
    readonly property bool showsTextAction: !stackActions && !!textAction
    readonly property real bottomPad: compact ? Metrics.bottomInset : 14

    // x and width of every button in a row; the text action's width and
    // whether it stands on a line of its own above the buttons.
    readonly property var rowLayout: layoutRow(innerWidth, buttons.count, naturalWidths,
                                               showsTextAction ? textNaturalWidth : 0)
    // The text action's label unwrapped, with its padding; measured apart
    // from the action, whose own width follows the layout.
    readonly property real textNaturalWidth: Math.ceil(textMeasure.advanceWidth) + 8 + 1
    property var naturalWidths: []
    readonly property real textRowHeight: rowLayout.textOwnRow ? 44 : 0

    implicitWidth: 470
    implicitHeight: 1 + 12 + textRowHeight + (stackActions ? stackHeight() : 44) + bottomPad

    function stackHeight() {
        const n = actions ? actions.length : 0
        return n > 0 ? n * 48 + (n - 1) * 8 : 0
    }

    function flexShare(action) {
        return Math.round((action.flex === undefined ? 1 : action.flex) * 10)
    }

    // `space` shared among the buttons in proportion to their flex, but none
    // narrower than its label: a button whose share is too small gets its
    // label's width, and the others share what is left.
    function sharedWidths(list, n, space, natural) {
        const fixed = []
        for (let i = 0; i < n; ++i)
            fixed.push(false)
        let widths = []
        for (let round = 0; round <= n; ++round) {
            let shares = 0
            let left = space
            for (let i = 0; i < n; ++i) {
                if (fixed[i])
                    left -= natural[i] || 0
                else
                    shares += flexShare(list[i])
            }
            widths = []
            let grew = false
            for (let i = 0; i < n; ++i) {
                const w = fixed[i] ? natural[i] || 0
                                   : shares > 0 ? Math.max(0, left) * flexShare(list[i]) / shares : 0
                if (!fixed[i] && w < (natural[i] || 0)) {
                    fixed[i] = true
                    grew = true
                }
                widths.push(w)
            }
            if (!grew)
                break
        }
        return widths
    }

    function layoutRow(available, count, natural, textNatural) {
        const list = actions || []
        const n = Math.min(count, list.length)
        let widths = []
        const gaps = n > 0 ? (n - 1) * gap : 0
        let textOwnRow = false
        if (compact && showsTextAction) {
            // 88 each, or the label's width where it needs more; when the
            // text action then has no room left beside them, it takes a line
            // of its own and the buttons share the row.
            let used = gaps
            for (let i = 0; i < n; ++i) {
                widths.push(Math.max(88, natural[i] || 0))
                used += widths[i]
            }
            if (available - used < textNatural) {
                textOwnRow = true
                widths = sharedWidths(list, n, Math.max(0, available - gaps), natural)
            }
        } else if (compact) {
            widths = sharedWidths(list, n, Math.max(0, available - gaps), natural)
        } else {
            for (let i = 0; i < n; ++i)
                widths.push(Math.max(88, natural[i] || 0))
        }
        let used = gaps
        for (const w of widths)
            used += w
        const free = Math.max(0, available - used)
        let textWidth = 0
        let start = 0
        if (showsTextAction && textOwnRow) {
            textWidth = Math.min(textNatural, available)
        } else if (showsTextAction) {
            // At most half of the free width, the other half empty; a label
            // that needs more takes what it needs of the rest rather than
            // wrapping (on the desktop it wraps only when the whole free
            // width is too little).
            textWidth = textNatural > free / 2 ? Math.min(textNatural, free)
                                               : Math.min(textNatural, free / 2)
            start = textWidth + Math.min(free / 2, free - textWidth)
        } else if (!compact) {
            start = free
        }
        const xs = []
        let x = start
        for (let i = 0; i < n; ++i) {
            xs.push(x)
            x += widths[i] + gap
        }
        return { xs: xs, widths: widths, textWidth: textWidth, textOwnRow: textOwnRow }
    }

    function updateNatural() {
        const out = []
        for (let i = 0; i < buttons.count; ++i) {
            const b = buttons.itemAt(i)
            out.push(b ? b.naturalWidth : 0)
        }
        naturalWidths = out
    }

    Rectangle {
        anchors.fill: parent
        color: footer.compact ? "transparent" : footer.colors.canvasBase
    }
    Hairline {
        width: parent.width
        colors: footer.colors
    }

    TextMetrics {
        id: textMeasure
        text: footer.textAction ? footer.textAction.label || "" : ""
        font.family: Theme.bodyFont
        font.pointSize: KitLayout.points(13)
        font.weight: Font.DemiBold
    }

    TextAction {
        id: textItem
        objectName: "sheetTextAction"
        colors: footer.colors
        visible: footer.showsTextAction
        x: 20
        y: 13
        width: footer.rowLayout.textWidth
        height: 44
        label: footer.textAction ? footer.textAction.label || "" : ""
        tapAction: footer.textAction && footer.textAction.onPressed ? footer.textAction.onPressed : null
    }

    Repeater {
        id: buttons
        model: footer.actions ? footer.actions.length : 0
        onItemAdded: footer.updateNatural()
        onItemRemoved: footer.updateNatural()
        delegate: SheetButton {
            required property int index
            colors: footer.colors
            action: footer.actions[index]
            height: footer.stackActions ? 48 : 44
            x: 20 + (footer.stackActions ? 0 : (footer.rowLayout.xs[index] || 0))
            y: 13 + (footer.stackActions ? index * 56 : footer.textRowHeight)
            width: footer.stackActions ? footer.innerWidth : (footer.rowLayout.widths[index] || 0)
            onNaturalWidthChanged: footer.updateNatural()
        }
    }
}
