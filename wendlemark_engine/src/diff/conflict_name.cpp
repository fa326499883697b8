/*
 * Builds the path of a conflict copy by splitting the original into folder, stem and extension and
 * placing a marker between the last two. The device name in that marker is decoded to code points,
 * cleaned, shortened and encoded again. The code keeps no state and does not look whether a name
 * is taken: a caller gets the next candidate by raising the attempt.
 */
#include "diff/conflict_name.h"

#include <time.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "util/errors.h"
#include "util/utf8.h"

namespace wendlemark {
namespace {

// Counted in code points, so the device part can still take up to 160 bytes in UTF-8.
constexpr std::size_t kMaxDeviceCodePoints = 40;

// The code points of a device name; a byte that does not start a
// well-formed sequence becomes U+FFFD, so a broken setting can still name a
// copy.
std::vector<char32_t> decodeUtf8(std::string_view s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const utf8::Unit unit = utf8::decode(s, i);
        out.push_back(unit.value >= utf8::kInvalidByteBase ? utf8::kReplacementCharacter
                                                           : unit.value);
        i += unit.length;
    }
    return out;
}

// Characters that file systems or shells treat specially, and control codes.
bool isForbidden(char32_t cp) {
    // Tab and line breaks fall under 32, so they too end up as ordinary spaces; 127 to 159 covers
    // DEL and the C1 controls.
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
        // The byte order mark counts as white space, so one at the start of a device name
        // disappears.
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
            // A space is only remembered here and written once another character follows, which
            // drops leading and trailing ones: "  Lab's  PC: " becomes "Lab s PC".
            pendingSpace = !cleaned.empty();
            continue;
        }
        if (pendingSpace)
            cleaned.push_back(U' ');
        pendingSpace = false;
        cleaned.push_back(cp);
    }
    // Reached when the name is empty or held nothing but forbidden characters and white space.
    if (cleaned.empty())
        return "device";
    // Cutting before encoding means a multi-byte character is never split.
    if (cleaned.size() > kMaxDeviceCodePoints)
        cleaned.resize(kMaxDeviceCodePoints);
    std::string out;
    out.reserve(cleaned.size());
    for (char32_t cp : cleaned)
        utf8::append(out, cp);
    return out;
}

}  // namespace

std::string conflictName(std::string_view relPath, std::string_view deviceName,
                         std::string_view dateStamp, int attempt) {
    if (attempt < 0)
        throw ArgumentError("Must not be negative", "attempt", attempt);
    const std::size_t slash = relPath.rfind('/');
    // The folder keeps its trailing slash, so the parts can be joined again without adding one.
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const std::string_view folder = relPath.substr(0, nameStart);
    const std::string_view fileName = relPath.substr(nameStart);
    const std::size_t dot = fileName.rfind('.');
    // A leading dot marks a hidden file, not an extension.
    const bool hasExtension = dot != std::string_view::npos && dot > 0;
    // Only the last dot counts: "docs/archive.tar.gz" gives the stem "archive.tar" and the
    // extension ".gz", while ".profile" is all stem.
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
        // Widened before the addition, so the largest int cannot overflow.
        out += std::to_string(static_cast<std::int64_t>(attempt) + 1);
    }
    out += ')';
    out += extension;
    return out;
}

std::string dateStamp(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    struct tm local {};
    // The reentrant form fills the caller's own struct, so threads share no buffer; it returns
    // null when the year does not fit.
    if (::localtime_r(&seconds, &local) == nullptr) {
        throw RangeError("Time cannot be shown as a local date: " + std::to_string(seconds));
    }
    char text[32];
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 0 print as 2026-01.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
    return text;
}

}  // namespace wendlemark
