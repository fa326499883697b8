#pragma once

#include <QString>

#include "l10n/app_localizations.h"

namespace wendlemark {

// The text shown for the stored error text of a failed run, conflict
// resolution or choice: the state-error, exception and worker-error prefixes
// are removed (repeatedly, only at the start), then a recognised error becomes
// its category message (an SSH host key not trusted or changed, which sends
// the user to the account; folder unreachable, remote unreachable,
// credentials missing, GitHub unavailable, unknown error). Any other text is returned as
// it now is, in whatever language it was raised in. Never fails.
QString localizedSyncError(const AppLocalizations& catalogue, const QString& error);

}  // namespace wendlemark
