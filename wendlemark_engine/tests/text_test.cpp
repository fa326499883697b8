/*
 * Checks four kinds of string helper against literal inputs and results: trimming, case-blind
 * comparison, the printable form of names and decimal parsing. Single calls cover the first two,
 * tables of input and expected result the others.
 */
#include "util/text.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace wendlemark {
namespace {

TEST(TextTest, TrimsTheNamedBlanksOnly) {
    EXPECT_EQ(trimmed(" \t\n\r\f\vx y\v\f\r\n\t "), "x y");
    // A form feed is no blank in this set, so trimming stops there: only the leading space goes.
    EXPECT_EQ(trimmed(" \f x \f", blanks::kXml), "\f x \f");
    EXPECT_EQ(trimmed("\r\n value \t", blanks::kHttp), "\r\n value");
    EXPECT_EQ(trimmed("   "), "");
    EXPECT_TRUE(equalsIgnoringAsciiCase("Charset", "cHARSET"));
    // The two letters differ only in their second byte, 0x84 against 0xa4. That is the same 0x20
    // that separates ASCII cases, so folding bytes by that bit alone would wrongly match them.
    EXPECT_FALSE(equalsIgnoringAsciiCase("\xc3\x84", "\xc3\xa4")) << "ASCII letters only";
}

TEST(TextTest, PrintableNamesEscapeControlCharactersOnly) {
    using namespace std::string_literals;
    // The s suffix keeps the embedded NUL; a plain literal would end there when converted to
    // std::string.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"plain/name.txt", "plain/name.txt"},
        {"a\0b"s, "a\\u0000b"},
        {"line\nbreak\r\ttab", "line\\nbreak\\r\\ttab"},
        {"\x01\x1f\x7f", "\\u0001\\u001f\\u007f"},
        // C1 controls as UTF-8: NEL breaks lines too.
        {"a\xC2\x85"
         "b\xC2\x9F",
         "a\\u0085b\\u009f"},
        // Everything else stays: backslashes, quotes, other UTF-8 (a
        // no-break space, an umlaut), and bytes that are no UTF-8 at all.
        {"a\\b \"q\" \xC2\xA0\xC3\xBC \xFF\xC2", "a\\b \"q\" \xC2\xA0\xC3\xBC \xFF\xC2"},
        {"", ""},
    };
    for (const auto& [name, shown] : rows) {
        EXPECT_EQ(printableName(name), shown);
        // Holds because backslashes are not escaped. The price is that a name with a real line
        // break and one with a backslash and an n look the same.
        EXPECT_EQ(printableName(shown), shown) << "nothing left to escape";
    }
}

TEST(TextTest, DecimalIntegersWithSignAndBlanksOnly) {
    // Unusable input gives no value, never 0 or a clamped number. The minimum must parse although
    // its magnitude, one above the maximum, does not fit the type.
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> rows = {
        {"22", 22},
        {"  8022 \t", 8022},
        {"+443", 443},
        {"-1", -1},
        {"007", 7},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"22a", std::nullopt},
        {"2 2", std::nullopt},
        {"+-1", std::nullopt},
        {"+", std::nullopt},
        {"0x10", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& [text, expected] : rows)
        EXPECT_EQ(parseDecimalInteger(text), expected) << "'" << text << "'";
}

}  // namespace
}  // namespace wendlemark
