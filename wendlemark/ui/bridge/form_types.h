// The view models of the account and pairing forms, as QML types of the
// module Wendlemark.Screens.
#pragma once

namespace wendlemark {

// Registers AccountFormModel and PairingFormModel; once per process.
void registerFormTypes();

}  // namespace wendlemark
