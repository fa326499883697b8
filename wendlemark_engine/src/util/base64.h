// Base64 (RFC 4648) in its two alphabets, both ways.
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace wendlemark {

enum class Base64Alphabet {
    standard,  // "+" and "/": HTTP Basic credentials, PEM bodies
    urlSafe,   // "-" and "_": texts that travel in URLs and QR codes
};

// The Base64 text of the bytes, padded with "=" to a multiple of four.
std::string base64Encode(std::string_view bytes,
                         Base64Alphabet alphabet = Base64Alphabet::standard);

struct Base64DecodeOptions {
    // Strict (the default): the text is padded Base64 of that alphabet and
    // nothing else. Lenient: every character outside the alphabet (line
    // breaks, padding, blanks) is passed over, as in a pasted PEM body.
    bool lenient = false;
    // Decoding stops once this many bytes are out (lenient reads only).
    std::size_t maxBytes = std::numeric_limits<std::size_t>::max();
};

// The bytes of a Base64 text; none when a strict read meets a length that is
// not a multiple of four, a character of another alphabet or a misplaced "=".
std::optional<std::string> base64Decode(std::string_view text, Base64Alphabet alphabet,
                                        Base64DecodeOptions options = {});

}  // namespace wendlemark
