// The catalogue an engine's screens show: that of its L10n singleton (an
// L10nCell), for the bridge's singletons that format texts in C++.
#pragma once

#include "l10n/app_localizations.h"

class QQmlEngine;

namespace wendlemark {

// The catalogue of the L10n singleton of `engine`, English without one.
AppLocalizations engineCatalogue(QQmlEngine* engine);

}  // namespace wendlemark
