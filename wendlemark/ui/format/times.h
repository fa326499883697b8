// Times as the screens write them: clock times and dates in local time,
// and the short waits and ages ("12m", "2h", "3d") in the catalogue's units.
//
// Local time is the process's time zone (TZ). Pure functions of their
// arguments; where a text depends on now, the clock is passed in.
#pragma once

#include <QDate>
#include <QString>
#include <cstdint>
#include <string_view>

#include "l10n/app_localizations.h"

namespace wendlemark {

// The local calendar date of a time in milliseconds since the epoch.
QDate localDateOf(std::int64_t ms);

// The local date of a filter rule's bound, "2024-03-05".
QString localDateLabel(std::int64_t ms);
// Local time of day, "09:07".
QString clockText(std::int64_t ms);
// Local month, day and time of day, "03-05 09:07".
QString stamp(std::int64_t ms);

// The locale's month and day ("Mar 5", "5. März", "3月5日"), and with the
// year for a date of another year ("Mar 5, 2025").
QString monthDayText(std::string_view languageCode, QDate date);
QString yearMonthDayText(std::string_view languageCode, QDate date);

// Two short relative times that differ on purpose, as the home screen uses
// them: the wait for a scheduled run ("next in 12m") counts minutes up and
// is never below a minute; the age of the last sync ("2m ago") rounds to
// the nearest unit and is "just now" at first.
//
// The wait until `timeMs`: whole minutes rounded up ("12m"), at least one
// minute (also for a time already past); from 60 minutes on in hours,
// rounded to the nearest, halves up ("2h" for 90 minutes).
QString relativeTimeUntil(std::int64_t timeMs, const AppLocalizations& texts, std::int64_t nowMs);
// The age of `timeMs` at `nowMs`: below 90 s "just now" (a time in the
// future too), below an hour in whole minutes, below a day in whole hours,
// else in whole days; each rounded to the nearest whole number, halves up
// (90 s are 2 minutes, 36 h 2 days).
QString relativeSyncAge(std::int64_t timeMs, const AppLocalizations& texts, std::int64_t nowMs);
// The age of a report's start as a pairing row shows it: "just now" alone,
// any other age inside "... ago".
QString syncAgeText(std::int64_t timeMs, const AppLocalizations& texts, std::int64_t nowMs);

}  // namespace wendlemark
