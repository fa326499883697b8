#include "s3/list_bucket_result.h"

#include <charconv>
#include <ctime>

#include "util/errors.h"
#include "xml/xml_document.h"

namespace wendlemark {
namespace {

std::string_view trimmed(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// The text of the first direct child of that name.
std::optional<std::string> childText(const XmlElement& element, std::string_view name) {
    const auto children = element.children(name);
    if (children.empty())
        return std::nullopt;
    return children.front().text();
}

bool readDigits(std::string_view s, std::size_t pos, std::size_t count, int& out) {
    if (pos + count > s.size())
        return false;
    int v = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        v = v * 10 + (s[i] - '0');
    }
    out = v;
    return true;
}

}  // namespace

ListBucketResult ListBucketResult::parse(std::string_view xml, std::string_view charset) {
    const XmlDocument doc = XmlDocument::parse(xml, charset);
    const XmlElement root = doc.root();
    if (root.localName() != "ListBucketResult") {
        throw FormatError("The S3 listing reply is a <" + std::string(root.localName()) +
                          ">, not a <ListBucketResult>");
    }
    ListBucketResult result;
    if (const auto truncated = childText(root, "IsTruncated")) {
        result.isTruncated = equalsIgnoringCase(trimmed(*truncated), "true");
    }
    if (const auto next = childText(root, "NextMarker"); next && !next->empty()) {
        result.nextMarker = *next;
    }
    for (const XmlElement& contents : root.children("Contents")) {
        ListedObject object;
        object.key = childText(contents, "Key");
        if (const auto size = childText(contents, "Size")) {
            const std::string_view digits = trimmed(*size);
            std::int64_t value = 0;
            const auto [end, ec] =
                std::from_chars(digits.data(), digits.data() + digits.size(), value);
            if (ec != std::errc() || end != digits.data() + digits.size() || value < 0) {
                throw FormatError("The S3 listing gives an invalid <Size>: " + std::string(digits));
            }
            object.size = value;
        }
        if (const auto modified = childText(contents, "LastModified")) {
            object.lastModifiedMs = parseS3TimeMs(trimmed(*modified));
        }
        if (const auto etag = childText(contents, "ETag")) {
            object.etag = std::string(trimmed(*etag));
        }
        result.contents.push_back(std::move(object));
    }
    return result;
}

std::optional<std::string> ListBucketResult::markerOfNextPage() const {
    if (!isTruncated)
        return std::nullopt;
    if (nextMarker)
        return nextMarker;
    for (auto it = contents.rbegin(); it != contents.rend(); ++it) {
        if (it->key && !it->key->empty())
            return it->key;
    }
    throw FormatError("The S3 listing is truncated but names no marker for the next page");
}

std::optional<std::int64_t> parseS3TimeMs(std::string_view s) {
    // YYYY-MM-DDTHH:MM:SS[.fff...][Z|+HH:MM|-HH:MM]
    int year, month, day, hour, minute, second;
    if (!readDigits(s, 0, 4, year) || s.size() < 19 || s[4] != '-' || !readDigits(s, 5, 2, month) ||
        s[7] != '-' || !readDigits(s, 8, 2, day) ||
        (s[10] != 'T' && s[10] != 't' && s[10] != ' ') || !readDigits(s, 11, 2, hour) ||
        s[13] != ':' || !readDigits(s, 14, 2, minute) || s[16] != ':' ||
        !readDigits(s, 17, 2, second)) {
        return std::nullopt;
    }
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
        return std::nullopt;
    }
    std::size_t pos = 19;
    int millis = 0;
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        int digits = 0;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
            if (digits < 3)
                millis = millis * 10 + (s[pos] - '0');
            ++digits;
            ++pos;
        }
        if (digits == 0)
            return std::nullopt;
        for (; digits < 3; ++digits)
            millis *= 10;
    }
    int offsetMinutes = 0;
    if (pos < s.size()) {
        if ((s[pos] == 'Z' || s[pos] == 'z') && pos + 1 == s.size()) {
            pos = s.size();
        } else if ((s[pos] == '+' || s[pos] == '-') && pos + 6 == s.size() && s[pos + 3] == ':') {
            int oh, om;
            if (!readDigits(s, pos + 1, 2, oh) || !readDigits(s, pos + 4, 2, om))
                return std::nullopt;
            offsetMinutes = (oh * 60 + om) * (s[pos] == '-' ? -1 : 1);
        } else {
            return std::nullopt;
        }
    }
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    const std::int64_t seconds = static_cast<std::int64_t>(timegm(&tm)) - offsetMinutes * 60;
    return seconds * 1000 + millis;
}

}  // namespace wendlemark
