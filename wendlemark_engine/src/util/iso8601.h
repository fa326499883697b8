// The one reader of ISO 8601 dates and times: WebDAV and S3 listings and the
// setup document read them through it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace wendlemark {

// A date, or a date and time, field by field as the text wrote them. The
// fields are not checked against the calendar: see inCalendarRange() and
// toSysTime().
struct Iso8601DateTime {
    std::int64_t year = 0;
    std::int64_t month = 0;
    std::int64_t day = 0;
    std::int64_t hour = 0;
    std::int64_t minute = 0;
    std::int64_t second = 0;
    std::int64_t micros = 0;  // the first six digits of a fraction of a second
    // Minutes east of UTC; none when the text has no zone designator.
    std::optional<std::int64_t> offsetMinutes;

    // Month 1..12, day 1..31, hour up to 23, minute up to 59, second up to
    // 60 (a leap second).
    bool inCalendarRange() const noexcept;
};

// Reads the extended or the basic form and nothing around it:
//   [+-]YYYY[YY] "-"? MM "-"? DD
//   then optionally [T t or space] hh (":"? mm (":"? ss ([.,] digits)?)?)?
//   then optionally " "? (Z | z | [+-] hh (":"? mm)?)
// A year of four to six digits; where its length is ambiguous (basic form),
// the longest that fits wins. Digits of a fraction beyond six are dropped.
// None for anything else.
std::optional<Iso8601DateTime> readIso8601(std::string_view text);

// What a time without a zone designator means.
enum class UnzonedTime { local, utc };

using EpochMicros = std::chrono::sys_time<std::chrono::microseconds>;

// The instant of the fields. Fields beyond their range carry over, as
// calendar arithmetic does (month 13 is January of the next year, the 31st of
// April the 1st of May). None outside the years -32767 to 32767, and for a
// local time that the system cannot convert.
std::optional<EpochMicros> toSysTime(const Iso8601DateTime& time, UnzonedTime unzoned);

// The instant of an ISO 8601 text in milliseconds since the epoch (fractions
// of a millisecond dropped), for readers of server replies: none when the
// text is no such date or a field lies outside its calendar range.
std::optional<std::int64_t> parseIso8601Ms(std::string_view text, UnzonedTime unzoned);

}  // namespace wendlemark
