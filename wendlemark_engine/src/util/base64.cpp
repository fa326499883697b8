/*
 * Converts between bytes and Base64 text, three bytes to four characters. base64Decode picks one
 * of two readers: decodeStrict works in whole groups of four and gives up at the first fault,
 * while decodeLenient collects bits character by character and skips what it does not know. Both
 * look characters up through valueOf, and alphabetOf supplies the digits that differ.
 */
#include "util/base64.h"

#include <cstdint>

namespace wendlemark {
namespace {

const char* alphabetOf(Base64Alphabet alphabet) {
    return alphabet == Base64Alphabet::urlSafe
               ? "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"
               : "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

int valueOf(char c, Base64Alphabet alphabet) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    // The two alphabets differ only in digits 62 and 63, so just these are looked up in the table.
    const char* digits = alphabetOf(alphabet);
    if (c == digits[62])
        return 62;
    if (c == digits[63])
        return 63;
    return -1;
}

std::string decodeLenient(std::string_view text, Base64Alphabet alphabet, std::size_t maxBytes) {
    std::string out;
    std::uint32_t acc = 0;
    int bits = 0;
    for (const char c : text) {
        if (out.size() >= maxBytes)
            break;
        const int v = valueOf(c, alphabet);
        if (v < 0)
            continue;
        // Bits already written out stay in acc and are shifted off its top in time; bits counts
        // only the pending ones, so the mask below picks the right byte.
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        // With "TWE", "TW" gives 12 bits: one byte goes out and 4 bits wait. "E" makes 10: a
        // second byte goes out, and the 2 bits left at the end are dropped.
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((acc >> bits) & 0xff));
        }
    }
    return out;
}

std::optional<std::string> decodeStrict(std::string_view text, Base64Alphabet alphabet) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int pad = 0;
        // Padding is accepted only at the end of the last group. Any other "=" reaches valueOf,
        // which answers -1, and the read fails.
        if (last && text[i + 3] == '=')
            pad = text[i + 2] == '=' ? 2 : 1;
        std::uint32_t v = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const int value =
                j >= 4 - static_cast<std::size_t>(pad) ? 0 : valueOf(text[i + j], alphabet);
            if (value < 0)
                return std::nullopt;
            v = (v << 6) | static_cast<std::uint32_t>(value);
        }
        // A group yields 3 - pad bytes, so "TWE=" gives the two bytes of "Ma".
        out += static_cast<char>((v >> 16) & 0xff);
        if (pad < 2)
            out += static_cast<char>((v >> 8) & 0xff);
        if (pad < 1)
            out += static_cast<char>(v & 0xff);
    }
    return out;
}

}  // namespace

std::string base64Encode(std::string_view bytes, Base64Alphabet alphabet) {
    const char* digits = alphabetOf(alphabet);
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
        std::uint32_t v = 0;
        // Absent bytes are filled with zeros so that the shifts below stay the same. "Ma" becomes
        // 0x4D6100, whose digits 19, 22 and 4 are "TWE", and "=" stands for the fourth.
        for (std::size_t j = 0; j < 3; ++j)
            v = (v << 8) | (j < n ? static_cast<unsigned char>(bytes[i + j]) : 0u);
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += n > 1 ? digits[(v >> 6) & 63] : '=';
        out += n > 2 ? digits[v & 63] : '=';
    }
    return out;
}

std::optional<std::string> base64Decode(std::string_view text, Base64Alphabet alphabet,
                                        Base64DecodeOptions options) {
    if (options.lenient)
        return decodeLenient(text, alphabet, options.maxBytes);
    return decodeStrict(text, alphabet);
}

}  // namespace wendlemark
