// Byte sizes as the filter rules write and read them: decimal units (powers
// of 1000) when written, decimal or binary units when read. The preview and
// the run history write sizes in units of 1024 with a formatter of their
// own.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>

namespace wendlemark {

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
