pragma Singleton
import QtQuick

// Every dialog, chooser and editor opens here, as a native sheet:
//
//     Sheets.open(editor, { rule: r }, { scrimHeight: 126 }).then(function (value) {
//         if (value !== undefined) ...
//     })
//
// `component` is built inside the sheet with `props`; when its root has a
// `sheet` property (SheetScaffold has one) it is set to the sheet, whose
// `close(value)` closes it with that value. The promise resolves once, when
// the sheet has closed: with the value, or undefined when it was dismissed.
// Options: `dismissible` (default true: a scrim tap or Escape closes it),
// `edgeColor` (the top edge line; default hairline), `scrimHeight`
// (compact only, default 48), and `context`, an Item whose window shows
// the sheet (default: the root's window, `host`).
//
// (The work is in SheetOpener.qml, loaded at first use: a singleton
// of this module that imported the module would form a load cycle with
// the module's other singletons.)
QtObject {
    id: sheets

    // An item of the window that shows sheets; the root sets it.
    property Item host: null

    // Sheets open now (their popups), oldest first.
    readonly property var openSheets: _impl ? _impl.openSheets : []

    // The opener, untyped: naming its type here would load it, and the
    // controls it is made of, with the first screen.
    property var _impl: null

    function _build(url) {
        const c = Qt.createComponent(url)
        const o = c.createObject(sheets)
        if (!o)
            throw new Error(c.errorString())
        return o
    }

    function open(component, props, options) {
        if (!_impl)
            _impl = _build(Qt.resolvedUrl("SheetOpener.qml"))
        return _impl.open(component, props, options, host)
    }
}
