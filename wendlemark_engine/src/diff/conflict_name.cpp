#include "diff/conflict_name.h"

#include <time.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "util/errors.h"

namespace wendlemark {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr std::size_t kMaxDeviceCodePoints = 40;

// Decodes UTF-8; a byte that does not start a well-formed sequence becomes
// U+FFFD, so a broken setting can still name a copy.
std::vector<char32_t> decodeUtf8(std::string_view s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c0 = static_cast<unsigned char>(s[i]);
        std::size_t len = 0;
        char32_t cp = 0;
        char32_t min = 0;
        if (c0 < 0x80) {
            out.push_back(c0);
            ++i;
            continue;
        }
        if ((c0 & 0xE0) == 0xC0) {
            len = 2;
            cp = c0 & 0x1F;
            min = 0x80;
        } else if ((c0 & 0xF0) == 0xE0) {
            len = 3;
            cp = c0 & 0x0F;
            min = 0x800;
        } else if ((c0 & 0xF8) == 0xF0) {
            len = 4;
            cp = c0 & 0x07;
            min = 0x10000;
        }
        bool ok = len != 0 && i + len <= s.size();
        for (std::size_t k = 1; ok && k < len; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80)
                ok = false;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (!ok) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Characters that file systems or shells treat specially, and control codes.
bool isForbidden(char32_t cp) {
    if (cp < 32 || (cp >= 127 && cp <= 159))
        return true;
    switch (cp) {
        case U'/':
        case U'\\':
        case U':':
        case U'*':
        case U'?':
        case U'"':
        case U'\'':
        case U'<':
        case U'>':
        case U'|':
            return true;
        default:
            return false;
    }
}

bool isWhiteSpace(char32_t cp) {
    if (cp == U' ' || (cp >= 0x09 && cp <= 0x0D))
        return true;
    if (cp >= 0x2000 && cp <= 0x200A)
        return true;
    switch (cp) {
        case 0x00A0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
        case 0xFEFF:
            return true;
        default:
            return false;
    }
}

// The device name fit for a file name: forbidden characters become spaces,
// white space collapses, and the result is at most 40 code points long.
std::string safeDeviceName(std::string_view deviceName) {
    std::vector<char32_t> cleaned;
    bool pendingSpace = false;
    for (char32_t cp : decodeUtf8(deviceName)) {
        if (isForbidden(cp))
            cp = U' ';
        if (isWhiteSpace(cp)) {
            pendingSpace = !cleaned.empty();
            continue;
        }
        if (pendingSpace)
            cleaned.push_back(U' ');
        pendingSpace = false;
        cleaned.push_back(cp);
    }
    if (cleaned.empty())
        return "device";
    if (cleaned.size() > kMaxDeviceCodePoints)
        cleaned.resize(kMaxDeviceCodePoints);
    std::string out;
    out.reserve(cleaned.size());
    for (char32_t cp : cleaned)
        appendUtf8(out, cp);
    return out;
}

}  // namespace

std::string conflictName(std::string_view relPath, std::string_view deviceName,
                         std::string_view dateStamp, int attempt) {
    if (attempt < 0)
        throw ArgumentError("Must not be negative", "attempt", attempt);
    const std::size_t slash = relPath.rfind('/');
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const std::string_view folder = relPath.substr(0, nameStart);
    const std::string_view fileName = relPath.substr(nameStart);
    const std::size_t dot = fileName.rfind('.');
    // A leading dot marks a hidden file, not an extension.
    const bool hasExtension = dot != std::string_view::npos && dot > 0;
    const std::string_view stem = hasExtension ? fileName.substr(0, dot) : fileName;
    const std::string_view extension = hasExtension ? fileName.substr(dot) : std::string_view{};

    std::string out;
    out.reserve(relPath.size() + deviceName.size() + dateStamp.size() + 32);
    out += folder;
    out += stem;
    out += " (conflict from ";
    out += safeDeviceName(deviceName);
    out += " on ";
    out += dateStamp;
    if (attempt > 0) {
        out += ' ';
        out += std::to_string(static_cast<std::int64_t>(attempt) + 1);
    }
    out += ')';
    out += extension;
    return out;
}

std::string dateStamp(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    struct tm local {};
    if (::localtime_r(&seconds, &local) == nullptr) {
        throw RangeError("Time cannot be shown as a local date: " + std::to_string(seconds));
    }
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
    return text;
}

}  // namespace wendlemark
