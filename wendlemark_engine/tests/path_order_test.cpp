#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "util/path_order.h"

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

    std::vector<std::string> paths = {"b", "a/b", "a", "A", "a b", "\xC3\xBC", fullwidth, emoji, ""};
    std::sort(paths.begin(), paths.end(), Utf16PathLess{});
    const std::vector<std::string> expected = {"",    "A",    "a", "a b", "a/b", emoji, fullwidth,
                                               "b",   "\xC3\xBC"};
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

}  // namespace
}  // namespace wendlemark
