// The logging categories of the desktop shell and of the notifications, in
// the core's adapters and the host's platform services alike:
// QT_LOGGING_RULES="wendlemark.shell.debug=true;wendlemark.notifications.debug=true"
// shows their debug output.
#pragma once

#include <QLoggingCategory>
#include <QString>
#include <exception>

#include "util/errors.h"

namespace wendlemark {
// Window, tray and launch at login.
Q_DECLARE_LOGGING_CATEGORY(lcShell)
// The notifications of background runs and the platform's notification service.
Q_DECLARE_LOGGING_CATEGORY(lcNotifications)

// Runs `call` and logs what it throws as "<what> failed: <error>", for the
// reactions that the event loop runs (clicks, close requests, taps), where no
// exception may arrive.
template <typename Call>
void logFailures(const QLoggingCategory& (*category)(), const char* what, Call&& call) noexcept {
    try {
        call();
    } catch (const std::exception& e) {
        qCWarning(category).noquote() << what << "failed:" << QString::fromStdString(errorText(e));
    } catch (...) {
        qCWarning(category) << what << "failed";
    }
}

}  // namespace wendlemark
