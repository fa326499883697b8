// The logging category of the sync coordinator, its timers and its folder
// watches: QT_LOGGING_RULES="wendlemark.coordinator.debug=true" shows them.
#pragma once

#include <QLoggingCategory>

namespace wendlemark {
Q_DECLARE_LOGGING_CATEGORY(lcCoordinator)
}
