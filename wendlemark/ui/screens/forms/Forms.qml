pragma Singleton
import QtQuick
import Wendlemark.Kit

// The account form and the pairing form, each a native sheet over the
// calling item:
//
//     Forms.showAccountForm(context, account)   // undefined: a new account
//     Forms.showPairingForm(context, pairing)   // undefined: a new pairing
//
// (An options object {edit: record} is taken too.) A new account asks for
// its storage kind first. Each returns a promise that resolves, without a
// value, once the form (or the cancelled chooser) has closed.
QtObject {
    id: forms

    property Component _chooser: null
    property Component _accountForm: null
    property Component _pairingForm: null

    function _component(name) {
        const c = Qt.createComponent(Qt.resolvedUrl(name))
        if (c.status === Component.Error)
            throw new Error(name + ": " + c.errorString())
        return c
    }

    function _edited(edit) {
        if (edit && edit.edit !== undefined && edit.id === undefined)
            return edit.edit || undefined
        return edit || undefined
    }

    // Whether the item that asked is still shown.
    function _mounted(context) {
        return !!context && !!context.Window.window && context.visible
    }

    function showAccountForm(context, edit) {
        const account = _edited(edit)
        if (!_accountForm)
            _accountForm = _component("AccountFormSheet.qml")
        const form = _accountForm
        const done = function () { return undefined }
        if (account)
            return Sheets.open(form, { account: account }, { context: context }).then(done)
        if (!_chooser)
            _chooser = _component("AccountChooserSheet.qml")
        return Sheets.open(_chooser, {}, { context: context, scrimHeight: 158 })
            .then(function (kind) {
                if (!kind || !forms._mounted(context))
                    return undefined
                return Sheets.open(form, { kind: kind }, { context: context }).then(done)
            })
    }

    function showPairingForm(context, edit) {
        const pairing = _edited(edit)
        if (!_pairingForm)
            _pairingForm = _component("PairingFormSheet.qml")
        return Sheets.open(_pairingForm, pairing ? { pairing: pairing } : {}, { context: context })
            .then(function () { return undefined })
    }
}
