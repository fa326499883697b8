import QtQuick
import Wendlemark.Kit
import Wendlemark.State

// The plan sheets of the home sync actions: the preview of a run and the
// delete confirmation of a run the delete guard stopped. HomePlanDialogs
// opens them for the core's requests; `plan` is a syncPlan.
//
//   showPreview(plan, context)   → Promise: true (run), false (close),
//                                  undefined (dismissed by scrim or Escape)
//   showAttention(plan, pairingName, context) → Promise: true (delete) or
//                                  false (keep); only its actions close it
Item {
    id: dialogs

    property Palette colors: NativeColors.current

    function showPreview(plan, context) {
        return Sheets.open(previewSheet, { plan: plan }, {
            scrimHeight: 220, context: context || null
        })
    }

    function showAttention(plan, pairingName, context) {
        const texts = PlanSheetFormat.attention(plan, pairingName || "")
        return Sheets.open(attentionSheet, { texts: texts }, {
            scrimHeight: 240, dismissible: false, edgeColor: colors.warningEdge, context: context || null
        }).then(function (value) { return value === true })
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
