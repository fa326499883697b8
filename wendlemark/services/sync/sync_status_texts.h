// How long ago a pairing last synchronised, as its row's status line says
// it. (What kind of problem its last error was: humanizeSyncError in
// l10n/localized_sync_error.h.)
#pragma once

#include <QString>
#include <cstdint>

#include "l10n/app_localizations.h"

namespace wendlemark {

// The age of `timeMs` at `nowMs` (both milliseconds since the epoch), short:
// below 90 s "just now" (a time in the future too), below an hour in whole
// minutes, below a day in whole hours, else in whole days; each rounded to
// the nearest whole number, halves up (90 s are 2 minutes, 36 h 2 days).
QString relativeSyncAge(std::int64_t timeMs, const AppLocalizations& texts, std::int64_t nowMs);

}  // namespace wendlemark
