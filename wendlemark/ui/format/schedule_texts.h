// What the home screen says about when pairings run next: a pairing's
// schedule cell and the line under the pairings list (the wait until a run
// in the words of relativeTimeUntil, times.h).
//
// Pure functions of their arguments; the clock is passed in.
#pragma once

#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "data/pairing.h"
#include "l10n/app_localizations.h"
#include "services/sync/schedule_runtime.h"

namespace wendlemark {

// "Paused", "When files change", "Manual", or "Every 60m" (60 when no
// interval is stored) followed by " · next in 12m" when the runtime knows
// the next run.
QString desktopScheduleText(const Pairing& pairing, const ScheduleRuntime* runtime,
                            const AppLocalizations& texts, std::int64_t nowMs);

// "Next scheduled run in 5m · watching 2 folders" over every pairing's
// runtime: the earliest next run, then the number of watched folders, each
// only when there is one; none when neither is.
std::optional<QString> nextRunLine(const std::map<std::string, ScheduleRuntime>& runtimes,
                                   const AppLocalizations& texts, std::int64_t nowMs);

}  // namespace wendlemark
