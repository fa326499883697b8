/*
 * Reads an ISO 8601 text in two stages, first into separate fields and then into an instant.
 * readIso8601 settles the sign and length of the year and hands the rest to readAfterYear, which
 * accepts only when it has consumed the text to its end. toSysTime lets fields beyond their range
 * carry over, so parseIso8601Ms checks the calendar range between the two stages. Malformed text
 * yields an empty optional.
 */
#include "util/iso8601.h"

#include <ctime>

#include "util/text.h"

namespace wendlemark {
namespace {

// Exactly two digits at s[p]; advances past them.
bool twoDigits(std::string_view s, std::size_t& p, std::int64_t& out) {
    // On failure neither p nor out changes; the optional parts below rely on that to keep their
    // zero defaults.
    if (p + 2 > s.size() || !isAsciiDigit(s[p]) || !isAsciiDigit(s[p + 1]))
        return false;
    out = (s[p] - '0') * 10 + (s[p + 1] - '0');
    p += 2;
    return true;
}

bool skip(std::string_view s, std::size_t& p, char c) {
    if (p < s.size() && s[p] == c) {
        ++p;
        return true;
    }
    return false;
}

// Everything after the year.
std::optional<Iso8601DateTime> readAfterYear(std::string_view s, std::size_t p, std::int64_t year) {
    const std::size_t n = s.size();
    Iso8601DateTime f;
    f.year = year;
    skip(s, p, '-');
    if (!twoDigits(s, p, f.month))
        return std::nullopt;
    skip(s, p, '-');
    if (!twoDigits(s, p, f.day))
        return std::nullopt;
    if (p == n)
        return f;
    if (s[p] != ' ' && s[p] != 'T' && s[p] != 't')
        return std::nullopt;
    ++p;
    if (!twoDigits(s, p, f.hour))
        return std::nullopt;

    // q is a trial position. p moves only once two digits follow, so the colon in "12:" stays
    // unread and the final length check rejects the text.
    std::size_t q = p + (p < n && s[p] == ':' ? 1 : 0);
    if (twoDigits(s, q, f.minute)) {
        p = q;
        q = p + (p < n && s[p] == ':' ? 1 : 0);
        if (twoDigits(s, q, f.second)) {
            p = q;
            if (p + 1 < n && (s[p] == '.' || s[p] == ',') && isAsciiDigit(s[p + 1])) {
                ++p;
                std::size_t digits = 0;
                for (; p < n && isAsciiDigit(s[p]); ++p, ++digits) {
                    if (digits < 6)
                        f.micros = f.micros * 10 + (s[p] - '0');
                }
                // Pads a short fraction to microseconds: ".5" reads as 5 and is multiplied by ten
                // five times, giving 500000.
                for (; digits < 6; ++digits)
                    f.micros *= 10;
            }
        }
    }

    q = p + (p < n && s[p] == ' ' ? 1 : 0);
    if (q < n && (s[q] == 'Z' || s[q] == 'z')) {
        f.offsetMinutes = 0;
        p = q + 1;
    } else if (q < n && (s[q] == '+' || s[q] == '-')) {
        const std::int64_t sign = s[q] == '-' ? -1 : 1;
        std::size_t r = q + 1;
        std::int64_t hh = 0;
        std::int64_t mm = 0;
        if (twoDigits(s, r, hh)) {
            std::size_t t = r + (r < n && s[r] == ':' ? 1 : 0);
            if (twoDigits(s, t, mm))
                r = t;
            // The sign covers hours and minutes together: "-03:30" gives -(3 * 60 + 30) = -210.
            // Without minutes, mm is still 0.
            f.offsetMinutes = sign * (hh * 60 + mm);
            p = r;
        }
    }
    if (p != n)
        return std::nullopt;
    return f;
}

}  // namespace

bool Iso8601DateTime::inCalendarRange() const noexcept {
    return month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour <= 23 && minute <= 59 &&
           second <= 60;
}

std::optional<Iso8601DateTime> readIso8601(std::string_view s) {
    std::size_t p = 0;
    std::int64_t sign = 1;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) {
        sign = s[p] == '-' ? -1 : 1;
        ++p;
    }
    std::size_t run = 0;
    while (p + run < s.size() && isAsciiDigit(s[p + run]))
        ++run;
    // Longest year first. "20240115" fails as year 202401 (month 15, no day) and as 20240 (month
    // 11, a single digit left), then reads as 2024, 01, 15.
    for (std::size_t length = 6; length >= 4; --length) {
        if (run < length)
            continue;
        std::int64_t year = 0;
        for (std::size_t i = 0; i < length; ++i)
            year = year * 10 + (s[p + i] - '0');
        if (auto fields = readAfterYear(s, p + length, sign * year))
            return fields;
    }
    return std::nullopt;
}

std::optional<EpochMicros> toSysTime(const Iso8601DateTime& t, UnzonedTime unzoned) {
    using namespace std::chrono;
    // Checked before the year is narrowed to int below.
    const auto minYear = static_cast<std::int64_t>(static_cast<int>(year::min()));
    const auto maxYear = static_cast<std::int64_t>(static_cast<int>(year::max()));
    if (t.year < minYear || t.year > maxYear)
        return std::nullopt;
    if (!t.offsetMinutes && unzoned == UnzonedTime::local) {
        std::tm tm{};
        tm.tm_year = static_cast<int>(t.year - 1900);
        tm.tm_mon = static_cast<int>(t.month - 1);
        tm.tm_mday = static_cast<int>(t.day);
        tm.tm_hour = static_cast<int>(t.hour);
        tm.tm_min = static_cast<int>(t.minute);
        tm.tm_sec = static_cast<int>(t.second);
        // A negative value makes mktime work out for itself whether daylight saving time applies.
        tm.tm_isdst = -1;
        // mktime carries out-of-range fields over like the UTC path below.
        const std::time_t seconds = std::mktime(&tm);
        // -1 is mktime's error value but also the second just before the epoch, so it counts as a
        // failure only when the year cannot be near the epoch.
        if (seconds == static_cast<std::time_t>(-1) && !(t.year == 1969 || t.year == 1970))
            return std::nullopt;
        return EpochMicros(std::chrono::seconds(seconds)) + microseconds(t.micros);
    }
    const year_month firstMonth = year{static_cast<int>(t.year)} / January + months{t.month - 1};
    if (!firstMonth.ok())
        return std::nullopt;
    // Days are counted on from the first, so 30 February 2024 is 1 February plus 29 days, 1 March.
    const sys_days date = sys_days{firstMonth / 1} + days{t.day - 1};
    // Zones east of UTC are ahead of it, so the offset is subtracted: 10:00 at +120 minutes is
    // 08:00 UTC.
    return EpochMicros(date) + hours{t.hour} + minutes{t.minute - t.offsetMinutes.value_or(0)} +
           seconds{t.second} + microseconds{t.micros};
}

std::optional<std::int64_t> parseIso8601Ms(std::string_view text, UnzonedTime unzoned) {
    const std::optional<Iso8601DateTime> fields = readIso8601(text);
    if (!fields || !fields->inCalendarRange())
        return std::nullopt;
    const std::optional<EpochMicros> time = toSysTime(*fields, unzoned);
    if (!time)
        return std::nullopt;
    // floor rounds towards the past also before the epoch: -1 microsecond becomes -1 millisecond,
    // not 0.
    return std::chrono::floor<std::chrono::milliseconds>(*time).time_since_epoch().count();
}

}  // namespace wendlemark
