// The texts of a pairing's run history (the runs table, the compact rows,
// the collapsed row): pure functions over the stored report. Its times,
// sizes, durations and status labels are those of times.h, sizes.h,
// durations.h and status_labels.h; the screens reach them through the
// singleton RunHistoryFormat (ui/bridge/detail/run_history_format.h).
#pragma once

#include <QString>
#include <QVariantMap>
#include <cstdint>

#include "l10n/app_localizations.h"
#include "model/sync_report.h"

namespace wendlemark {

// A stored note in the interface language: the resolution's
// "resolved N conflict(s)" (matched whole and case-sensitively) becomes the
// catalogue's message, the note of a run stopped at the delete guard the
// delete confirmation's headline ("This run would delete ..."); any other
// note is shown as stored.
QString localizedNote(const AppLocalizations& catalogue, const QString& note);

// "N transferred · N deleted", then the first note and the first failure's
// message, each localized. A run stopped at the delete guard deleted
// nothing: its record shows no delete count, only what its note says it
// would have deleted.
QString runDetail(const AppLocalizations& catalogue, const SyncReport& report);

// A report of a map with the SyncReport field names, as screens fed by
// hand (the test fixture) write one. Missing or malformed fields read as
// their defaults; never throws.
SyncReport syncReportFromMap(const QVariantMap& map);

// A JS number as a whole number for display, never failing: truncated, NaN
// as 0, held to ±2^53 (what a double counts exactly).
std::int64_t wholeOrZero(double value);
// A map's field as wholeOrZero; 0 when missing.
std::int64_t wholeFieldOrZero(const QVariantMap& map, const char* name);

}  // namespace wendlemark
