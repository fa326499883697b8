/*
 * Defines the logging category, whose debug output stays off until enabled.
 */
#include "state/state_log.h"

namespace wendlemark {
Q_LOGGING_CATEGORY(lcState, "wendlemark.state", QtInfoMsg)
}  // namespace wendlemark
