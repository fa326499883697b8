// The logging category of start-up, quitting and the host's process-wide
// pieces (single instance, main window): QT_LOGGING_RULES=
// "wendlemark.startup.debug=true" shows its debug output.
#pragma once

#include <QLoggingCategory>

namespace wendlemark {
Q_DECLARE_LOGGING_CATEGORY(lcStartup)
}
