pragma Singleton
import QtQuick

// Transient messages after an action (snack bars), shown above pages and
// open sheets; they queue and stay 4 s each:
//
//     const messenger = Messenger   // before the first wait
//     ...then(null, function () { messenger.show(L10n.saveFailed) })
//
// The root hosts the overlay (SnackBars, which sets `host`); without one,
// the first message builds an overlay in the application's window.
// (No import of Wendlemark.Kit here: see Sheets.qml.)
QtObject {
    id: messenger

    property Item host: null
    // The height of a bar along the window's bottom edge (the compact tab
    // bar) that messages stand above; 0 for none.
    property real bottomBar: 0
    // Where the snack bar shown now stands, in the coordinates of the window
    // that shows it (`snackWindow`); empty while none shows. A page that
    // must keep its controls clear of it makes room below them.
    property rect snackArea: Qt.rect(0, 0, 0, 0)
    property var snackWindow: null
    // Footers along the bottom of a page (its actions) that messages stand
    // above while they show; a page adds its footer with keepClear(item),
    // and one that goes (or hides) drops out by itself.
    property var clearOf: []

    function keepClear(item) {
        if (item && clearOf.indexOf(item) < 0)
            clearOf = clearOf.filter(function (kept) { return kept !== null }).concat([item])
    }

    function show(text) {
        if (!host) {
            const c = Qt.createComponent(Qt.resolvedUrl("FallbackSnackBars.qml"))
            const finder = c.createObject(messenger)
            host = finder ? finder.build() : null
            if (finder)
                finder.destroy()
            if (!host) {
                console.warn("Messenger: no window to show a message in")
                return
            }
        }
        host.show(text)
    }
}
