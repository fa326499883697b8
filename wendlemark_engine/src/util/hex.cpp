/*
 * Turns raw bytes or a 64-bit value into lower-case hex by looking up each four-bit half in one
 * shared digit table.
 */
#include "util/hex.h"

namespace wendlemark {
namespace {
constexpr char kDigits[] = "0123456789abcdef";
}  // namespace

std::string toLowerHex(const void* bytes, std::size_t size) {
    const auto* in = static_cast<const unsigned char*>(bytes);
    std::string out(size * 2, '0');
    for (std::size_t i = 0; i < size; ++i) {
        out[2 * i] = kDigits[in[i] >> 4];
        out[2 * i + 1] = kDigits[in[i] & 0x0F];
    }
    return out;
}

std::string toLowerHex(std::uint64_t value) {
    std::string out(16, '0');
    // Fills from the right, because the lowest four bits are the last digit: 0x1f ends in "1f"
    // after fourteen zeros.
    for (int i = 15; i >= 0; --i) {
        out[static_cast<std::size_t>(i)] = kDigits[value & 0x0F];
        value >>= 4;
    }
    return out;
}

}  // namespace wendlemark
