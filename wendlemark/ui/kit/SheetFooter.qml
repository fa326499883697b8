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

    // x and width of every button in a row; the text action's width.
    readonly property var rowLayout: layoutRow(innerWidth, buttons.count, naturalWidths)
    property var naturalWidths: []

    implicitWidth: 470
    implicitHeight: 1 + 12 + (stackActions ? stackHeight() : 44) + bottomPad

    function stackHeight() {
        const n = actions ? actions.length : 0
        return n > 0 ? n * 48 + (n - 1) * 8 : 0
    }

    function flexShare(action) {
        return Math.round((action.flex === undefined ? 1 : action.flex) * 10)
    }

    function layoutRow(available, count, natural) {
        const list = actions || []
        const n = Math.min(count, list.length)
        const widths = []
        const gaps = n > 0 ? (n - 1) * gap : 0
        if (compact && showsTextAction) {
            for (let i = 0; i < n; ++i)
                widths.push(88)
        } else if (compact) {
            let shares = 0
            for (let i = 0; i < n; ++i)
                shares += flexShare(list[i])
            for (let i = 0; i < n; ++i)
                widths.push(shares > 0 ? Math.max(0, available - gaps) * flexShare(list[i]) / shares : 0)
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
        if (showsTextAction) {
            textWidth = Math.min(textItem.implicitWidth, free / 2)
            start = textWidth + free / 2
        } else if (!compact) {
            start = free
        }
        const xs = []
        let x = start
        for (let i = 0; i < n; ++i) {
            xs.push(x)
            x += widths[i] + gap
        }
        return { xs: xs, widths: widths, textWidth: textWidth }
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
            y: 13 + (footer.stackActions ? index * 56 : 0)
            width: footer.stackActions ? footer.innerWidth : (footer.rowLayout.widths[index] || 0)
            onNaturalWidthChanged: footer.updateNatural()
        }
    }
}
