// A run's status as the screens name and colour it.
#pragma once

#include <QString>
#include <string_view>

#include "l10n/app_localizations.h"
#include "model/sync_report.h"

namespace wendlemark {

// "Completed", "Partial", "Needs attention", "Failed".
QString statusLabel(const AppLocalizations& catalogue, SyncStatus status);
// The same of a status by its stored name, "Unknown" for a name this
// version does not know (a record written by a later one).
QString activityStatusLabel(std::string_view status, const AppLocalizations& catalogue);

// The palette role of a status's label, in two sets that differ on purpose,
// as the two screens are designed: the run history draws a completed run in
// plain ink, the activity list gives every status a colour of its own.
//
// The run history's: "ink", else "danger" or "warning".
QString runStatusRole(SyncStatus status);
// The activity list's by the stored name: successTone, warning, danger,
// else inkMuted.
QString activityStatusRole(std::string_view status);

}  // namespace wendlemark
