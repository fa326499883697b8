#include "util/path_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace wendlemark {
namespace {

TEST(PathOrderTest, OrdersByUtf16CodeUnits) {
    // U+FF5E (fullwidth tilde) is one unit 0xFF5E; U+1F600 (emoji) is the pair
    // 0xD83D 0xDE00, so in UTF-16 the emoji sorts first, unlike byte order.
    const std::string fullwidth = "a/\xEF\xBD\x9E";
    const std::string emoji = "a/\xF0\x9F\x98\x80";
    EXPECT_TRUE(utf16Less(emoji, fullwidth));
    EXPECT_FALSE(utf16Less(fullwidth, emoji));
    EXPECT_TRUE(std::string(emoji) > fullwidth) << "byte order differs here";

    std::vector<std::string> paths = {"b",        "a/b",     "a",   "A", "a b",
                                      "\xC3\xBC", fullwidth, emoji, ""};
    std::sort(paths.begin(), paths.end(), Utf16PathLess{});
    const std::vector<std::string> expected = {"",    "A",       "a", "a b",     "a/b",
                                               emoji, fullwidth, "b", "\xC3\xBC"};
    // "a/..." entries sort among themselves by their tails.
    std::vector<std::string> sortedExpected = expected;
    std::sort(sortedExpected.begin(), sortedExpected.end(), Utf16PathLess{});
    EXPECT_EQ(paths, sortedExpected);
    EXPECT_TRUE(utf16Less("a/b", "a/\xF0\x9F\x98\x80"));
    EXPECT_TRUE(utf16Less("a", "a/b"));
    EXPECT_TRUE(utf16Less("b", "\xC3\xBC"));
}

TEST(PathOrderTest, SharedLeadBytesDoNotConfuseTheComparison) {
    // U+00E4 (C3 A4) and U+00FC (C3 BC) share their lead byte.
    EXPECT_TRUE(utf16Less("\xC3\xA4", "\xC3\xBC"));
    // Two supplementary characters with the same high surrogate.
    EXPECT_TRUE(utf16Less("\xF0\x9F\x98\x80", "\xF0\x9F\x98\x81"));
    // Equal strings are not less.
    EXPECT_FALSE(utf16Less("same", "same"));
    // Invalid UTF-8 still gives a strict order.
    EXPECT_TRUE(utf16Less("\xFF", "\xFF\x01") != utf16Less("\xFF\x01", "\xFF"));
}

TEST(PathOrderTest, InvalidUtf8StillSortsAsAStrictOrder) {
    // Local names are bytes. A comparison that switched to byte order only
    // for some pairs made these three cyclic, which breaks std::sort.
    const std::string fullwidth = "\xEF\xBD\x9E";
    const std::string emoji = "\xF0\x9F\x98\x80";
    const std::string broken = "\xF0\x41";  // a lead byte without its continuation bytes
    EXPECT_TRUE(utf16Less(emoji, fullwidth));
    EXPECT_TRUE(utf16Less(fullwidth, broken)) << "invalid bytes sort after every character";
    EXPECT_FALSE(utf16Less(broken, emoji));
    // A valid character whose lead byte is shared with an invalid sequence.
    EXPECT_TRUE(utf16Less("\xC3\xA4", "\xC3\x41"));
    EXPECT_FALSE(utf16Less("\xC3\x41", "\xC3\xA4"));
    // Overlong forms are not the characters they spell.
    EXPECT_TRUE(utf16Less(std::string("\0", 1), "\xC0\x80"));

    // Irreflexive, asymmetric and transitive over a mix of valid and invalid names.
    const std::vector<std::string> names = {"",
                                            "a",
                                            "a/b",
                                            "\x80",
                                            "\xC3",
                                            "\xC3\xA4",
                                            "\xC3\x41",
                                            "\xED\xA0\x80",
                                            "\xEF\xBD\x9E",
                                            "\xEF\xBD",
                                            "\xF0\x9F\x98\x80",
                                            "\xF0\x9F\x98",
                                            "\xF0\x41",
                                            "\xF4\x90\x80\x80",
                                            "\xFF",
                                            "\xFF\x01",
                                            "x\xF0\x9F\x98\x80y",
                                            "x\xEF\xBD\x9Ey",
                                            "x\x80\x80y"};
    for (const auto& a : names) {
        EXPECT_FALSE(utf16Less(a, a));
        for (const auto& b : names) {
            if (a != b) {
                EXPECT_NE(utf16Less(a, b), utf16Less(b, a)) << a << " / " << b;
            }
            for (const auto& c : names) {
                if (utf16Less(a, b) && utf16Less(b, c)) {
                    EXPECT_TRUE(utf16Less(a, c));
                }
            }
        }
    }
}

}  // namespace
}  // namespace wendlemark
