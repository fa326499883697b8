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
    EXPECT_EQ(trimmed(" \f x \f", blanks::kXml), "\f x \f");
    EXPECT_EQ(trimmed("\r\n value \t", blanks::kHttp), "\r\n value");
    EXPECT_EQ(trimmed("   "), "");
    EXPECT_TRUE(equalsIgnoringAsciiCase("Charset", "cHARSET"));
    EXPECT_FALSE(equalsIgnoringAsciiCase("\xc3\x84", "\xc3\xa4")) << "ASCII letters only";
}

TEST(TextTest, DecimalIntegersWithSignAndBlanksOnly) {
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
