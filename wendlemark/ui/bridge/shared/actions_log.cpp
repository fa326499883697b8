/*
 * Defines the actions' logging category, with debug messages off by default.
 */
#include "ui/bridge/shared/actions_log.h"

namespace wendlemark {

Q_LOGGING_CATEGORY(lcActions, "wendlemark.bridge.actions", QtInfoMsg)

}  // namespace wendlemark
