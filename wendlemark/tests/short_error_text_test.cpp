/*
 * Runs a table of texts through shortErrorText and compares each result with the expected one: the
 * text up to its first line feed, cut to a limit counted in UTF-16 units while the strings hold
 * UTF-8 bytes.
 */
#include "services/sync/short_error_text.h"

#include <gtest/gtest.h>

#include <string>

namespace wendlemark {
namespace {

TEST(ShortErrorTextTest, KeepsTheFirstLineWithinTheLimitInUtf16Units) {
    const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
    const std::string euro = "\xE2\x82\xAC";       // one unit, three bytes
    // Nine x and an emoji make 11 units; keeping 10 would split the pair, so nine remain. The last
    // text is written as two literals because a hex escape would swallow the c and d.
    const struct {
        const char* name;
        std::string text;
        std::size_t limit;
        std::string expected;
    } cases[] = {
        {"empty", "", 10, ""},
        {"short", "Bad state: nope", 200, "Bad state: nope"},
        {"only the first line", "first\nsecond\nthird", 200, "first"},
        {"a line feed first", "\nsecond", 200, ""},
        {"a carriage return stays", "first\r\nsecond", 200, "first\r"},
        {"exactly the limit", std::string(10, 'x'), 10, std::string(10, 'x')},
        {"cut at the limit", std::string(11, 'x'), 10, std::string(10, 'x')},
        {"three-byte characters count one unit", std::string(9, 'x') + euro + euro, 10,
         std::string(9, 'x') + euro},
        {"a pair that would straddle the cut goes whole", std::string(9, 'x') + emoji, 10,
         std::string(9, 'x')},
        {"a pair that ends at the cut stays", std::string(8, 'x') + emoji + "y", 10,
         std::string(8, 'x') + emoji},
        {"bytes that are not UTF-8 count one each",
         "ab\xFF\xFE"
         "cd",
         4, "ab\xFF\xFE"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shortErrorText(c.text, c.limit), c.expected) << c.name;
}

}  // namespace
}  // namespace wendlemark
