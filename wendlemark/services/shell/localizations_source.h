#pragma once

#include <functional>

#include "l10n/app_localizations.h"

namespace wendlemark {

// Gives the message catalogue of the language setting as it is at the moment
// of the call. Code outside the window tree (tray menu, notifications) asks
// afresh for every text it prepares, so a language change needs no restart.
using LocalizationsSource = std::function<AppLocalizations()>;

}  // namespace wendlemark
