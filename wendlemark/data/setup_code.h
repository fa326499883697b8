// A short-lived text that carries a whole setup document as a QR code:
//   "WENDLEMARK1:<expiry in ms since the epoch>:<payload>"
// where the payload is the document's compact JSON, gzip-compressed and
// written in padded URL-safe Base64.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "data/setup_document.h"

namespace wendlemark {

namespace setup_code_messages {
inline constexpr std::string_view kTag = "WENDLEMARK1";
inline constexpr std::chrono::seconds kValidity{300};
inline constexpr std::size_t kMaxLength = 2000;
// The scanner tells the first two apart by these exact texts (format errors).
inline constexpr std::string_view kNotASetupCode = "Not a Wendlemark setup code";
inline constexpr std::string_view kExpired = "This setup code has expired";
inline constexpr std::string_view kUnreadable = "That code could not be read";
}  // namespace setup_code_messages

class SetupCode {
public:
    using Clock = std::chrono::system_clock;

    // The code of a document, valid for 300 seconds from `now`; none when it
    // would be longer than 2000 characters. Throws the document's validation
    // error.
    static std::optional<std::string> encode(const SetupDocument& document, Clock::time_point now);

    // The document a code carries. FormatError with one of the three texts
    // above, or SetupDocument::parse's errors; RangeError for an expiry no
    // date can hold.
    static SetupDocument decode(std::string_view text, Clock::time_point now);
};

}  // namespace wendlemark
