pragma Singleton
import QtQuick

// The forms the home screen opens: the account form and the pairing form,
// each for a new record, over the calling item. Until the forms exist they
// only count their openings.
QtObject {
    property int accountFormOpens: 0
    property int pairingFormOpens: 0

    // The account form for a new account (it asks for the storage kind first).
    function showAccountForm(context) {
        accountFormOpens += 1
    }

    // The pairing form for a new pairing.
    function showPairingForm(context) {
        pairingFormOpens += 1
    }
}
