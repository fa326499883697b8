// The logging categories of the desktop shell and of the notifications, in
// the core's adapters and the host's platform services alike:
// QT_LOGGING_RULES="wendlemark.shell.debug=true;wendlemark.notifications.debug=true"
// shows their debug output.
#pragma once

#include <QLoggingCategory>

namespace wendlemark {
// Window, tray and launch at login.
Q_DECLARE_LOGGING_CATEGORY(lcShell)
// The notifications of background runs and the platform's notification service.
Q_DECLARE_LOGGING_CATEGORY(lcNotifications)
}  // namespace wendlemark
