pragma Singleton
import QtQuick
import Wendlemark.Kit
import Wendlemark.L10n
import Wendlemark.State

// Deleting a pairing: confirm, remove, and on failure say so.
QtObject {
    // Deletes a pairing (a Pairing map) after confirmation; a failed
    // removal shows a snack bar and goes no further. Resolves with nothing
    // either way; the pairing list tells whether the pairing is gone.
    // `options` as Kit.confirmDelete's.
    function run(pairing, options) {
        // Taken before the first wait: the message still shows when the
        // calling screen is gone by then.
        const messenger = Messenger
        const failure = L10n.deletePairingError
        const title = L10n.deletePairingTitle(pairing.name)
        return Kit.confirmDelete(title, L10n.deletePairingBody, L10n.deletePairingAction, options)
            .then(function (confirmed) {
                if (!confirmed)
                    return undefined
                return Kit.promised(Pairings.remove, pairing.id).then(function () {
                    return undefined
                }, function () {
                    messenger.show(failure)
                    return undefined
                })
            })
    }
}
