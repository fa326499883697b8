#pragma once

#include <QLoggingCategory>

namespace wendlemark {

// Window, tray and launch at login (the core's adapters and the host's
// platform services alike).
Q_DECLARE_LOGGING_CATEGORY(lcShell)
// The notifications of background runs and the platform notification service.
Q_DECLARE_LOGGING_CATEGORY(lcNotifications)

}  // namespace wendlemark
