// The logging category of the state cells, the notifiers and their wiring:
// QT_LOGGING_RULES="wendlemark.state.debug=true" shows their debug output.
#pragma once

#include <QLoggingCategory>

namespace wendlemark {
Q_DECLARE_LOGGING_CATEGORY(lcState)
}  // namespace wendlemark
