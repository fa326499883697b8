/*
 * Checks the repair, validation and decoding of UTF-8, including bytes that are not well formed.
 * Repair replaces such bytes and loses them, while decode and append carry them through unchanged.
 */
#include "util/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace wendlemark {
namespace {

TEST(Utf8Test, ReplacesEachMaximalIllFormedSubpartOnce) {
    const std::string r = "\xEF\xBF\xBD";
    struct Row {
        std::string in;
        std::string out;
    };
    // Bytes that begin a possible sequence share one replacement: E2 82 before z gives one. ED
    // allows no A0 after it, so ED, A0 and 80 get one each.
    const Row rows[] = {
        {"plain", "plain"},
        {"\xC3\xA9\xF0\x9F\x98\x80", "\xC3\xA9\xF0\x9F\x98\x80"},
        {"a\x80z", "a" + r + "z"},            // lone continuation byte
        {"a\xE2\x82z", "a" + r + "z"},        // truncated sequence: one replacement
        {"\xE2\x82", r},                      // truncated at the end
        {"\xC0\xAF", r + r},                  // overlong "/": both bytes invalid
        {"\xED\xA0\x80", r + r + r},          // a UTF-16 surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
        {"\xF0\x9F\x98", r},                  // truncated four-byte sequence
        {"\xFF\xFE", r + r},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(utf8::toValid(row.in), row.out) << row.in;
        EXPECT_EQ(utf8::isValid(row.in), row.in == row.out) << row.in;
        EXPECT_TRUE(utf8::isValid(utf8::toValid(row.in)));
    }
}

TEST(Utf8Test, DecodesIllFormedBytesAsUnitsOfTheirOwn) {
    // Split in two because the hex escape would otherwise take the letter a as a further digit.
    const std::string s =
        "\xC3\xA9\xFF"
        "a";
    const utf8::Unit first = utf8::decode(s, 0);
    EXPECT_EQ(first.value, U'\u00E9');
    EXPECT_EQ(first.length, 2u);
    const utf8::Unit second = utf8::decode(s, 2);
    EXPECT_EQ(second.value, utf8::kInvalidByteBase + 0xFF);
    EXPECT_EQ(second.length, 1u);
    std::string back;
    // Advances by the length of each unit, so an invalid byte moves it by one and the next
    // character is read from its start.
    for (std::size_t i = 0; i < s.size();) {
        const utf8::Unit u = utf8::decode(s, i);
        utf8::append(back, u.value);
        i += u.length;
    }
    EXPECT_EQ(back, s);
}

}  // namespace
}  // namespace wendlemark
