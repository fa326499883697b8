import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.Screens

// The actions a pairing's table line shows while the pointer or the
// keyboard is on it: sync, pause or resume, and preview.
Row {
    id: actions

    required property PairingLine line

    spacing: 6
    GhostAction {
        objectName: "pairing-sync-" + actions.line.pairingId
        colors: actions.line.colors
        iconName: "sync"
        label: (L10n.revision, L10n.syncNamedNow(actions.line.name))
        tapAction: actions.line.paused ? null : function () {
            if (actions.line.syncAction)
                actions.line.syncAction(actions.line.pairingId) // qmllint disable type
        }
    }
    GhostAction {
        objectName: "pairing-pause-" + actions.line.pairingId
        colors: actions.line.colors
        iconName: actions.line.paused ? "play_arrow" : "pause"
        label: (L10n.revision, actions.line.paused ? L10n.resumeNamed(actions.line.name)
                                                   : L10n.pauseNamed(actions.line.name))
        tapAction: function () {
            if (actions.line.togglePauseAction)
                actions.line.togglePauseAction(actions.line.pairingId) // qmllint disable type
        }
    }
    GhostAction {
        objectName: "pairing-preview-" + actions.line.pairingId
        colors: actions.line.colors
        iconName: "find_in_page"
        label: (L10n.revision, L10n.previewNamed(actions.line.name))
        tapAction: function () {
            if (actions.line.previewAction)
                actions.line.previewAction(actions.line.pairingId) // qmllint disable type
        }
    }
}
