import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n

// The pairings section before any pairing is set up.
EmptyState {
    objectName: "pairings-empty"
    icon: "swap_horiz"
    title: L10n.noPairingsTitle
    body: L10n.noPairingsBody
}
