// Byte sizes as the screens write them, in two forms that differ on
// purpose: a filter rule's bound is written exactly, in decimal units, so
// that the form reads back the size it showed; a size only to be read (a
// plan, a run, a file) is rounded to a few digits in units of 1024.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>

namespace wendlemark {

// In units of 1024: "1023 B", "1.5 KB", "1.0 MB", "1.13 GB". The decimals
// round half away from zero (1280 gives 1.3 KB); a value just under a limit
// may show the divisor of the next unit (1048575 gives 1024.0 KB).
QString roundedByteSize(std::int64_t bytes);

namespace byte_size_messages {
inline constexpr std::string_view kNotAByteSize = "Not a byte size";
}

// "" for none; below 1000 the bare integer; else the value in KB, MB or GB
// as the shortest decimal that reads back as the same double, always with a
// fraction ("1.0 KB", "1.048576 MB", "999.999 GB").
QString formatByteSize(std::optional<std::int64_t> bytes);

// None for a text that is empty after trimming. Otherwise digits with an
// optional fraction, optional white space and an optional unit (b, kb, mb,
// gb, kib, mib, gib; any case), rounded to whole bytes, halves away from
// zero. A size of 2^63 bytes or more does not fit the rule's bounds and is
// refused like any other malformed text.
// throw FormatError (byte_size_messages::kNotAByteSize)
std::optional<std::int64_t> parseByteSize(const QString& text);

}  // namespace wendlemark
