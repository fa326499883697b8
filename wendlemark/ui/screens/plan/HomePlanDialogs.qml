import QtQuick
import Wendlemark.State

// The root's answer to the home sync actions: each preview and delete-guard
// ticket of HomeActions opens its plan sheet (PlanDialogs) over the window
// of the item that asked and is answered with the user's choice. One per
// window: each would open its own sheet.
Item {
    id: host

    PlanDialogs {
        id: dialogs
    }

    // The sheet opens over the window of the item that asked; a context that
    // is not an item in a window falls back to the root's.
    function sheetContext(context) {
        return context && context.Window && context.Window.window ? context : null
    }

    Connections {
        target: HomeActions
        function onPreviewRequested(ticket, plan, context) {
            dialogs.showPreview(plan, host.sheetContext(context)).then(function (value) {
                HomeActions.answer(ticket, value === true ? true : value === false ? false : undefined)
            }, function (error) {
                console.warn("The preview could not open:", error)
                HomeActions.answer(ticket, undefined)
            })
        }
        function onAttentionRequested(ticket, plan, pairingName, context) {
            dialogs.showAttention(plan, pairingName, host.sheetContext(context)).then(function (value) {
                HomeActions.answer(ticket, value)
            }, function (error) {
                console.warn("The delete confirmation could not open:", error)
                HomeActions.answer(ticket, false)
            })
        }
    }
}
