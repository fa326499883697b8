import QtQuick
import Wendlemark.Kit

// Sheets.open's work (see Sheets.qml).
QtObject {
    property var openSheets: []
    // What a screen reader reaches of the window: the top sheet alone while
    // one is open.
    onOpenSheetsChanged: {
        const top = openSheets.length > 0 ? openSheets[openSheets.length - 1] : null
        AccessibleModal.item = top && top.contentItem ? top.contentItem.parent : null
    }
    // When the keyboard closed the last sheet: it follows into the next
    // sheet that its caller opens at once in that one's place (the answer
    // reaches the caller a little later, through the event loop), never
    // into one a person opens afterwards.
    property real _keyboardClosedAt: 0

    readonly property Component _sheet: Component {
        NativeSheet {}
    }

    function open(component, props, options, host) {
        const opts = options || {}
        const context = opts.context || host || KitLayout.primaryWindowItem()
        return Kit.awaitResult(function (settle) {
            if (!context || !context.Window.window)
                throw new Error("Sheets.open: no window to show a sheet in")
            const window = context.Window.window
            const opener = window.activeFocusItem
            const chained = Date.now() - _keyboardClosedAt < 150
            _keyboardClosedAt = 0
            const sheet = _sheet.createObject(window.contentItem, {
                dismissible: opts.dismissible === undefined ? true : !!opts.dismissible,
                edgeColor: opts.edgeColor === undefined ? null : opts.edgeColor,
                scrimHeight: opts.scrimHeight === undefined ? 48 : opts.scrimHeight,
                opener: opener,
                // A control reached by Tab shows visualFocus; an item that
                // takes the keyboard itself says keyboardFocus.
                keyboardOpened: (!!opener && (opener.visualFocus === true
                                              || opener.keyboardFocus === true))
                                || chained
            })
            if (!sheet)
                throw new Error("Sheets.open: the sheet could not be created")
            sheet.finished.connect(function (value) {
                _keyboardClosedAt = sheet.keyboardClosed ? Date.now() : 0
                openSheets = openSheets.filter(function (s) { return s !== sheet })
                settle(value)
            })
            if (!sheet.show(component, props || {})) {
                sheet.destroy()
                throw new Error("Sheets.open: " + (component ? component.errorString() : "no component"))
            }
            openSheets = openSheets.concat([sheet])
        })
    }
}
