// The texts of a pairing row's status line: how long ago the pairing last
// synchronised, and what kind of problem its last error was.
#pragma once

#include <QString>
#include <cstdint>
#include <string_view>

#include "l10n/app_localizations.h"

namespace wendlemark {

// The age of `timeMs` at `nowMs` (both milliseconds since the epoch), short:
// below 90 s "just now" (a time in the future too), below an hour in whole
// minutes, below a day in whole hours, else in whole days; each rounded to
// the nearest whole number, halves up (90 s are 2 minutes, 36 h 2 days).
QString relativeSyncAge(std::int64_t timeMs, const AppLocalizations& texts, std::int64_t nowMs);

// The category of a stored error text, by substrings matched as they stand
// (case-sensitive, no prefix removed): a missing path ("PathNotFoundError",
// "No such file", "Folder unreachable") gives the folder message, else a
// network failure ("SocketError", "Connection") the remote one, else the
// generic one, also for the empty text.
QString humanizeSyncError(std::string_view error, const AppLocalizations& texts);

}  // namespace wendlemark
