/*
 * Registers the page's two C++ types by hand in version 1.0 of their module; a static flag turns
 * repeated calls into no-ops.
 */
#include "ui/bridge/setup_code_types.h"

#include <QtQml/qqml.h>

#include "ui/bridge/qr_code_item.h"
#include "ui/bridge/setup_code_controller.h"

namespace wendlemark {

void registerSetupCodeTypes() {
    static bool done = false;
    if (done)
        return;
    done = true;
    constexpr const char* uri = "Wendlemark.Setup";
    qmlRegisterType<QrCodeItem>(uri, 1, 0, "QrCode");
    qmlRegisterUncreatableType<SetupCodeController>(
        uri, 1, 0, "SetupCodeController", QStringLiteral("Setup.codeController makes them"));
}

}  // namespace wendlemark
