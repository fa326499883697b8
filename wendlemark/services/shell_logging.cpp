/*
 * Defines the two logging categories with no message type disabled by default.
 */
#include "services/shell_logging.h"

namespace wendlemark {

Q_LOGGING_CATEGORY(lcShell, "wendlemark.shell")
Q_LOGGING_CATEGORY(lcNotifications, "wendlemark.notifications")

}  // namespace wendlemark
