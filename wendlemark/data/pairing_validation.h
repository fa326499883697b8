// The rules a pairing's values keep, in one place: the application database
// and the setup document both test them (each in its own order, with the
// texts of its own errors).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "data/pairing.h"

namespace wendlemark {

namespace pairing_messages {
// Argument errors that name the field.
inline constexpr std::string_view kRemotePrefixSegments =
    "must not contain \".\" or \"..\" segments";
inline constexpr std::string_view kLocalPathNotAbsolute = "must be an absolute path";
}  // namespace pairing_messages

// The concurrencies the application offers.
constexpr bool isAllowedConcurrency(std::int64_t concurrency) noexcept {
    return concurrency == 1 || concurrency == 2 || concurrency == 4 || concurrency == 8;
}

// An interval, when there is one, is greater than zero.
constexpr bool isPositiveInterval(const std::optional<std::int64_t>& minutes) noexcept {
    return !minutes || *minutes > 0;
}

// "push", "pull" or "twoWay".
bool isKnownDirection(std::string_view direction) noexcept;

// An interval belongs to an interval schedule, and is positive.
bool intervalFitsSchedule(const Pairing& pairing) noexcept;

// Throws the ArgumentError naming remotePrefix (kRemotePrefixSegments) when
// the prefix holds a "." or ".." segment, which could reach outside the
// account's root. Both the document's validation and the database's pairing
// writes use it, so no stored pairing can make an export or a setup code fail.
void validateRemotePrefix(const std::string& remotePrefix);

// Throws the ArgumentError naming localPath (kLocalPathNotAbsolute) for a
// relative local folder, which would depend on where the application runs.
void validateLocalPath(const std::string& localPath);

}  // namespace wendlemark
