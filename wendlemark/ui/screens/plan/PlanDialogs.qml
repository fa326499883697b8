import QtQuick
import Wendlemark.Format
import Wendlemark.Kit
import Wendlemark.State

// The plan sheets of the home sync actions: the preview of a run and the
// delete confirmation of a run the delete guard stopped. The root holds the
// one that answers the core's requests (HomeActions' tickets, with
// answersHomeActions) with the user's choice.
//
//   showPreview(plan, context)   → Promise: true (run), false (close),
//                                  undefined (dismissed by scrim or Escape)
//   showAttention(plan, pairingName, context) → Promise: true (delete) or
//                                  false (keep); only its actions close it
Item {
    id: dialogs

    property Palette colors: NativeColors.current
    // Only one item of a window may answer the tickets: each would open
    // its own sheet.
    property bool answersHomeActions: false

    function showPreview(plan, context) {
        return Sheets.open(previewSheet, { plan: listedPart(plan) }, {
            scrimHeight: 220, context: context || null
        })
    }

    // The plan's counts and the operations the preview lists:
    // handing a sheet a plan of 100,000 operations as a property copies it
    // whole, which the first frame would wait for.
    function listedPart(plan) {
        const ops = plan.ops || []
        return {
            ops: ops.slice(0, 200), opCount: ops.length, targetFileCount: plan.targetFileCount,
            transferCount: plan.transferCount, deleteCount: plan.deleteCount,
            conflictCount: plan.conflictCount, totalBytes: plan.totalBytes
        }
    }

    function showAttention(plan, pairingName, context) {
        const texts = PlanSheetFormat.attention(plan, pairingName || "")
        return Sheets.open(attentionSheet, { texts: texts }, {
            scrimHeight: 240, dismissible: false, edgeColor: colors.warningEdge, context: context || null
        }).then(function (value) { return value === true })
    }

    // The sheet opens over the window of the item that asked; a context that
    // is not an item in a window falls back to the root's.
    function sheetContext(context) {
        return context && context.Window && context.Window.window ? context : null
    }

    Connections {
        target: dialogs.answersHomeActions ? HomeActions : null
        function onPreviewRequested(ticket, plan, context) {
            dialogs.showPreview(plan, dialogs.sheetContext(context)).then(function (value) {
                HomeActions.answer(ticket, value === true ? true : value === false ? false : undefined)
            }, function (error) {
                console.warn("The preview could not open:", error)
                HomeActions.answer(ticket, undefined)
            })
        }
        function onAttentionRequested(ticket, plan, pairingName, context) {
            dialogs.showAttention(plan, pairingName, dialogs.sheetContext(context)).then(function (value) {
                HomeActions.answer(ticket, value)
            }, function (error) {
                console.warn("The delete confirmation could not open:", error)
                HomeActions.answer(ticket, false)
            })
        }
    }

    Component {
        id: previewSheet
        PreviewSheet {}
    }
    Component {
        id: attentionSheet
        AttentionSheet {}
    }
}
