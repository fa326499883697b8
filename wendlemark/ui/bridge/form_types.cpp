/*
 * Puts both form models into version 1.0 of the QML module, so that QML can instantiate them
 * itself.
 */
#include "ui/bridge/form_types.h"

#include <QtQml/qqml.h>

#include "ui/bridge/account_form_model.h"
#include "ui/bridge/pairing_form_model.h"

namespace wendlemark {

void registerFormTypes() {
    qmlRegisterType<AccountFormModel>("Wendlemark.Screens", 1, 0, "AccountFormModel");
    qmlRegisterType<PairingFormModel>("Wendlemark.Screens", 1, 0, "PairingFormModel");
}

}  // namespace wendlemark
