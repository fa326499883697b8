#include "data/setup_code.h"

#include <zlib.h>

#include <array>
#include <charconv>
#include <vector>

#include "util/base64.h"
#include "util/errors.h"
#include "util/utf8.h"

namespace wendlemark {

namespace msg = setup_code_messages;

namespace {

// A decoded document may be one byte over the document limit, so that an
// oversized document still gets the document's own message; a payload that
// inflates beyond that is refused before it can take more memory.
constexpr std::size_t kMaxInflated =
    static_cast<std::size_t>(setup_document_messages::kMaxTextBytes) + 1;

// Dates reach 8,640,000,000,000,000 ms either side of the epoch.
constexpr std::int64_t kMaxExpiryMs = 8'640'000'000'000'000;

struct Unreadable {};

std::string gzip(std::string_view data) {
    z_stream zs{};
    if (deflateInit2(&zs, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw StateError("cannot start gzip compression");
    }
    std::string out(deflateBound(&zs, static_cast<uLong>(data.size())), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw StateError("gzip compression failed");
    return out;
}

// One gzip member and nothing after it, at most kMaxInflated bytes of output.
std::string gunzip(const std::string& data) {
    z_stream zs{};
    if (inflateInit2(&zs, 15 + 16) != Z_OK)
        throw StateError("cannot start gzip decompression");
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    std::string out;
    std::array<char, 64 * 1024> chunk{};
    int rc = Z_OK;
    while (rc == Z_OK) {
        const std::size_t room = kMaxInflated + 1 - out.size();
        zs.next_out = reinterpret_cast<Bytef*>(chunk.data());
        zs.avail_out = static_cast<uInt>(std::min(chunk.size(), room));
        rc = inflate(&zs, Z_NO_FLUSH);
        out.append(chunk.data(), std::min(chunk.size(), room) - zs.avail_out);
        if (out.size() > kMaxInflated)
            break;
    }
    const bool complete = rc == Z_STREAM_END && zs.avail_in == 0 && out.size() <= kMaxInflated;
    inflateEnd(&zs);
    if (!complete)
        throw Unreadable{};
    return out;
}

// Padded URL-safe Base64 only: a length that is not a multiple of four, a
// character of another alphabet or a misplaced "=" is refused.
std::string urlSafeBytes(std::string_view text) {
    std::optional<std::string> bytes = base64Decode(text, Base64Alphabet::urlSafe);
    if (!bytes)
        throw Unreadable{};
    return std::move(*bytes);
}

[[noreturn]] void fail(std::string_view message) {
    throw FormatError(std::string(message));
}

}  // namespace

std::optional<std::string> SetupCode::encode(const SetupDocument& document, Clock::time_point now) {
    const std::int64_t expiryMs =
        std::chrono::floor<std::chrono::milliseconds>(now + msg::kValidity)
            .time_since_epoch()
            .count();
    const std::string json = document.encode();
    std::string text(msg::kTag);
    text += ':';
    text += std::to_string(expiryMs);
    text += ':';
    text += base64Encode(gzip(json), Base64Alphabet::urlSafe);
    if (text.size() > msg::kMaxLength)
        return std::nullopt;
    return text;
}

SetupDocument SetupCode::decode(std::string_view text, Clock::time_point now) {
    const std::size_t first = text.find(':');
    const std::size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
    if (second == std::string_view::npos || text.find(':', second + 1) != std::string_view::npos ||
        text.substr(0, first) != msg::kTag) {
        fail(msg::kNotASetupCode);
    }
    // Decimal digits with an optional minus sign, nothing else.
    const std::string_view expiryText = text.substr(first + 1, second - first - 1);
    std::int64_t expiryMs = 0;
    const auto [end, ec] =
        std::from_chars(expiryText.data(), expiryText.data() + expiryText.size(), expiryMs);
    if (ec != std::errc() || end != expiryText.data() + expiryText.size())
        fail(msg::kNotASetupCode);

    if (expiryMs > kMaxExpiryMs || expiryMs < -kMaxExpiryMs) {
        throw RangeError(
            "Invalid value: Not in inclusive range -8640000000000000.."
            "8640000000000000: " +
            std::to_string(expiryMs));
    }
    // Accepted until, not at, the expiry instant. Compared in whole
    // milliseconds: the expiry is whole, so it lies after `now` exactly when it
    // lies after `now` rounded down.
    const std::int64_t nowMs =
        std::chrono::floor<std::chrono::milliseconds>(now).time_since_epoch().count();
    if (expiryMs <= nowMs)
        fail(msg::kExpired);

    std::string json;
    try {
        json = gunzip(urlSafeBytes(text.substr(second + 1)));
    } catch (const Unreadable&) {
        fail(msg::kUnreadable);
    }
    // Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
    if (!utf8::isValid(json))
        fail(msg::kUnreadable);
    return SetupDocument::parse(json);
}

}  // namespace wendlemark
