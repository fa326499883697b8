import QtQuick
import Wendlemark.State

// The root's answer to the home sync actions: each preview and delete-guard
// ticket of HomeActions opens its plan sheet (PlanDialogs) over the window
// of the item that asked and is answered with the user's choice. One per
// window: each would open its own sheet.
Item {
    id: host

    // The sheets (PlanDialogs) are made from their file on the first
    // request, so that nothing of them is compiled for the window's first
    // frame; null if the file does not load, which is logged.
    property QtObject dialogs: null

    function planDialogs() {
        if (dialogs === null) {
            const component = Qt.createComponent(Qt.resolvedUrl("PlanDialogs.qml"))
            if (component.status !== Component.Ready) {
                console.error("The plan sheets could not load:", component.errorString())
                return null
            }
            dialogs = component.createObject(host)
            if (dialogs === null)
                console.error("The plan sheets could not be made:", component.errorString())
        }
        return dialogs
    }

    // The sheet opens over the window of the item that asked; a context that
    // is not an item in a window falls back to the root's.
    function sheetContext(context) {
        return context && context.Window && context.Window.window ? context : null
    }

    Connections {
        target: HomeActions
        function onPreviewRequested(ticket, plan, context) {
            const dialogs = host.planDialogs()
            if (dialogs === null) {
                HomeActions.answer(ticket, undefined)
                return
            }
            dialogs.showPreview(plan, host.sheetContext(context)).then(function (value) {
                HomeActions.answer(ticket, value === true ? true : value === false ? false : undefined)
            }, function (error) {
                console.warn("The preview could not open:", error)
                HomeActions.answer(ticket, undefined)
            })
        }
        function onAttentionRequested(ticket, plan, pairingName, context) {
            const dialogs = host.planDialogs()
            if (dialogs === null) {
                HomeActions.answer(ticket, false)
                return
            }
            dialogs.showAttention(plan, pairingName, host.sheetContext(context)).then(function (value) {
                HomeActions.answer(ticket, value)
            }, function (error) {
                console.warn("The delete confirmation could not open:", error)
                HomeActions.answer(ticket, false)
            })
        }
    }
}
