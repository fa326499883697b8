import QtQuick
import Wendlemark.Kit

// The plan sheets of the home sync actions: the preview of a run and the
// delete confirmation of a run the delete guard stopped. The root holds one;
// it answers the core's requests (HomeActions' tickets) with the user's
// choice.
//
//   showPreview(plan, context)   → Promise: true (run), false (close),
//                                  undefined (dismissed by scrim or Escape)
//   showAttention(plan, pairingName, context) → Promise: true (delete) or
//                                  false (keep); only its actions close it
Item {
    id: dialogs

    property Palette colors: NativeColors.current

    function showPreview(plan, context) {
        return Sheets.open(previewSheet, { plan: plan }, { scrimHeight: 220, context: context || null })
    }

    function showAttention(plan, pairingName, context) {
        return Sheets.open(attentionSheet, { plan: plan, pairingName: pairingName || "" }, {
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
