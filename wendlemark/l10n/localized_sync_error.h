// The two readings of a stored error text for the user: the short category
// line of a pairing row, and the localized text of a run, conflict
// resolution or choice that failed. Both recognise the same categories by
// the same markers (one table in the source).
#pragma once

#include <QString>
#include <string_view>

#include "l10n/app_localizations.h"

namespace wendlemark {

// The category of a stored error text, by substrings matched as they stand
// (case-sensitive, no prefix removed): the whole text of an interrupted run
// gives its own message; otherwise a missing path ("PathNotFoundError",
// "No such file", "Folder unreachable") gives the folder message, else a
// network failure ("SocketError", "Connection") the remote one, else the
// generic one, also for the empty text.
QString humanizeSyncError(std::string_view error, const AppLocalizations& texts);

// The text shown for the stored error text of a failed run, conflict
// resolution or choice: the state-error, exception and worker-error prefixes
// are removed (repeatedly, only at the start), then a recognised error becomes
// its category message (an SSH host key not trusted or changed, which sends
// the user to the account; folder unreachable, remote unreachable,
// credentials missing, an interrupted run, GitHub unavailable, unknown
// error). Any other text is returned as
// it now is, in whatever language it was raised in. Never fails.
QString localizedSyncError(const AppLocalizations& catalogue, const QString& error);

}  // namespace wendlemark
