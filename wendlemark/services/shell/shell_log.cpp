/*
 * Defines the two logging categories, with debug messages off by default.
 */
#include "services/shell/shell_log.h"

namespace wendlemark {

Q_LOGGING_CATEGORY(lcShell, "wendlemark.shell", QtInfoMsg)
Q_LOGGING_CATEGORY(lcNotifications, "wendlemark.notifications", QtInfoMsg)

}  // namespace wendlemark
