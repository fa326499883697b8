#include "http/http_date.h"

#include <curl/curl.h>

#include <cctype>
#include <ctime>
#include <string>

namespace wendlemark {
namespace {

// Reads exactly `digits` decimal digits at `pos`.
bool readNumber(std::string_view s, std::size_t& pos, std::size_t digits, int& out) {
    if (pos + digits > s.size())
        return false;
    int v = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const char c = s[pos + i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    pos += digits;
    out = v;
    return true;
}

bool expect(std::string_view s, std::size_t& pos, char c) {
    if (pos >= s.size() || s[pos] != c)
        return false;
    ++pos;
    return true;
}

}  // namespace

std::optional<std::int64_t> parseHttpDateMs(std::string_view text) {
    const std::string copy(text);
    if (copy.empty())
        return std::nullopt;
    const time_t t = curl_getdate(copy.c_str(), nullptr);
    if (t == static_cast<time_t>(-1))
        return std::nullopt;
    return static_cast<std::int64_t>(t) * 1000;
}

std::optional<std::int64_t> parseIso8601Ms(std::string_view s) {
    std::size_t pos = 0;
    int year, month, day, hour = 0, minute = 0, second = 0, millis = 0;
    if (!readNumber(s, pos, 4, year) || !expect(s, pos, '-') || !readNumber(s, pos, 2, month) ||
        !expect(s, pos, '-') || !readNumber(s, pos, 2, day)) {
        return std::nullopt;
    }
    if (pos < s.size() && (s[pos] == 'T' || s[pos] == 't' || s[pos] == ' ')) {
        ++pos;
        if (!readNumber(s, pos, 2, hour) || !expect(s, pos, ':') ||
            !readNumber(s, pos, 2, minute)) {
            return std::nullopt;
        }
        if (pos < s.size() && s[pos] == ':') {
            ++pos;
            if (!readNumber(s, pos, 2, second))
                return std::nullopt;
            if (pos < s.size() && (s[pos] == '.' || s[pos] == ',')) {
                ++pos;
                const std::size_t start = pos;
                int scale = 100;
                while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) {
                    millis += (s[pos] - '0') * scale;
                    scale /= 10;
                    ++pos;
                }
                if (pos == start)
                    return std::nullopt;
            }
        }
    }
    bool hasZone = false;
    int offsetMinutes = 0;
    if (pos < s.size() && (s[pos] == 'Z' || s[pos] == 'z')) {
        hasZone = true;
        ++pos;
    } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
        const int sign = s[pos] == '-' ? -1 : 1;
        ++pos;
        int oh, om = 0;
        if (!readNumber(s, pos, 2, oh))
            return std::nullopt;
        if (pos < s.size() && s[pos] == ':')
            ++pos;
        if (pos < s.size() && !readNumber(s, pos, 2, om))
            return std::nullopt;
        hasZone = true;
        offsetMinutes = sign * (oh * 60 + om);
    }
    if (pos != s.size())
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
        return std::nullopt;
    }

    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    time_t t;
    if (hasZone) {
        t = timegm(&tm);
        t -= static_cast<time_t>(offsetMinutes) * 60;
    } else {
        tm.tm_isdst = -1;
        t = mktime(&tm);
    }
    if (t == static_cast<time_t>(-1) && !(year == 1969 || year == 1970))
        return std::nullopt;
    return static_cast<std::int64_t>(t) * 1000 + millis;
}

}  // namespace wendlemark
