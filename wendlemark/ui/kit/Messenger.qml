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
