pragma Singleton
import QtQuick
import Wendlemark.Screens

// The forms the home screen opens over the calling item: the account form
// (for a new account, or to edit `account`) and the pairing form for a new
// pairing. Counts its openings, which tests read.
QtObject {
    property int accountFormOpens: 0
    property int pairingFormOpens: 0

    function showAccountForm(context, account) {
        accountFormOpens += 1
        return Forms.showAccountForm(context, account)
    }
    function showPairingForm(context) {
        pairingFormOpens += 1
        return Forms.showPairingForm(context)
    }
}
