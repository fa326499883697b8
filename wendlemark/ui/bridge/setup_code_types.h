// The setup code page's C++ as QML types of the module Wendlemark.Setup:
// QrCode (QrCodeItem) and SetupCodeController (made by Setup.codeController).
#pragma once

namespace wendlemark {

// Once per process.
void registerSetupCodeTypes();

}  // namespace wendlemark
