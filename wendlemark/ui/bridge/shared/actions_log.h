// The logging category of the screens' actions (the home actions, the
// filter rules' writes): failures the screens do not show.
#pragma once

#include <QLoggingCategory>

namespace wendlemark {

Q_DECLARE_LOGGING_CATEGORY(lcActions)

}  // namespace wendlemark
