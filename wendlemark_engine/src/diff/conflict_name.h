#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace wendlemark {

// The relative path of the conflict copy that keeps this device's version of
// a file beside it, in the same folder:
//   "<folder>/<stem> (conflict from <device> on <dateStamp>[ <n>])<extension>"
// Attempt 0 carries no number; attempt n >= 1 carries n + 1, so the second
// candidate is numbered 2. The device name is cleaned so that it can never add
// a folder or a character that file systems refuse. Throws ArgumentError for a
// negative attempt.
std::string conflictName(std::string_view relPath, std::string_view deviceName,
                         std::string_view dateStamp, int attempt = 0);

// The local calendar date of a moment as "YYYY-MM-DD" (the year in at least
// four digits), as conflict copy names carry it. The run passes the moment
// from its own clock, so the day is fixed by whoever drives the run.
std::string dateStamp(std::chrono::system_clock::time_point when);

}  // namespace wendlemark
