#include "ui/format/durations.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <utility>

#include "tests/qt_printers.h"

namespace wendlemark {
namespace {

TEST(DurationsTest, TenthsOfASecondRoundHalfAwayFromZero) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0.0 s"},    {49, "0.0 s"},     {50, "0.1 s"},     {1234, "1.2 s"}, {1249, "1.2 s"},
        {1250, "1.3 s"}, {60000, "60.0 s"}, {-1250, "-1.3 s"}, {-40, "0.0 s"},
    };
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(secondsText(ms), QString::fromLatin1(text)) << ms;
}

TEST(DurationsTest, TookIsEmptyForZeroAndOtherwiseTenthsOfSeconds) {
    EXPECT_EQ(tookText(0), QString());
    EXPECT_EQ(tookText(1234), QStringLiteral("1.2 s"));
    EXPECT_EQ(tookText(1250), QStringLiteral("1.3 s"));
    EXPECT_EQ(tookText(59'960), QStringLiteral("60.0 s"));
}

// The run history's form is the plain one but for zero and for the sign of
// a negative duration that rounds to zero.
TEST(DurationsTest, TheRunHistorysFormDiffersOnlyAtZeroAndANegativeZero) {
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    const struct {
        std::int64_t ms;
        const char* seconds;
        const char* took;
    } cases[] = {
        {0, "0.0 s", ""},
        {1, "0.0 s", "0.0 s"},
        {-1, "0.0 s", "-0.0 s"},
        {-49, "0.0 s", "-0.0 s"},
        {-50, "-0.1 s", "-0.1 s"},
        {59'500, "59.5 s", "59.5 s"},
        {59'949, "59.9 s", "59.9 s"},
        {90'000, "90.0 s", "90.0 s"},
        {std::int64_t{1} << 53, "9007199254741.0 s", "9007199254741.0 s"},
        {kMax, "9223372036854775.8 s", "9223372036854775.8 s"},
        // The magnitude of the most negative value does not fit an int64.
        {kMin, "-9223372036854775.8 s", "-9223372036854775.8 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(secondsText(c.ms), QString::fromLatin1(c.seconds));
        EXPECT_EQ(tookText(c.ms), QString::fromLatin1(c.took));
    }
}

}  // namespace
}  // namespace wendlemark
