#include "ui/kit/kit_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace wendlemark {
namespace {

double round2(double v) {
    return std::round(v * 100) / 100;
}

std::vector<double> rounded(const std::vector<double>& values) {
    std::vector<double> out;
    for (const double v : values)
        out.push_back(round2(v));
    return out;
}

TEST(KitLayoutTest, CompactBelowSixHundredForty) {
    EXPECT_TRUE(isCompactWidth(390));
    EXPECT_TRUE(isCompactWidth(639.5));
    EXPECT_FALSE(isCompactWidth(640));
    EXPECT_FALSE(isCompactWidth(1080));
    EXPECT_FALSE(isCompactWidth(std::numeric_limits<double>::quiet_NaN()));
}

TEST(KitLayoutTest, BottomInsetKeepsAPositiveSafeAreaElseTheLayoutsDefault) {
    struct Case {
        double safe;
        bool compact;
        double expected;
    };
    const Case cases[] = {
        {20, true, 20}, {20, false, 20}, {0, true, 34},
        {0, false, 12}, {-1, true, 34},  {-1, false, 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bottomInset(c.safe, c.compact), c.expected)
            << "safe " << c.safe << " compact " << c.compact;
}

// The desktop pairings table: flexible 1.1 and 1.5, scalable 170, 110 and
// 80, fixed 96.
std::vector<TableColumnSpec> pairingsColumns() {
    return {{std::nullopt, 1.1, false},
            {std::nullopt, 1.5, false},
            {170, 1, false},
            {110, 1, false},
            {80, 1, false},
            {96, 1, true}};
}

TEST(KitLayoutTest, ColumnWidthsScaleBetweenTheClamps) {
    struct Case {
        double available;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {1000, {187.85, 256.15, 170, 110, 80, 96}},
        {600, {71.08, 96.92, 111.44, 72.11, 52.44, 96}},
        {400, {17.77, 24.23, 76.5, 49.5, 36, 96}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rounded(columnWidths(pairingsColumns(), c.available)), c.expected)
            << "W = " << c.available;
    // Between the clamps the flexible pair shares exactly 84 each.
    const auto at600 = columnWidths(pairingsColumns(), 600);
    EXPECT_NEAR(at600[0] + at600[1], 168, 1e-9);
}

TEST(KitLayoutTest, ColumnWidthsWithoutScalableOrWithOneColumn) {
    // No scalable column: fixed keep their widths, flexible take the rest.
    EXPECT_EQ(columnWidths({{100, 1, true}, {std::nullopt, 1, false}}, 500),
              (std::vector<double>{100, 380}));
    // One column: no gap.
    EXPECT_EQ(columnWidths({{std::nullopt, 1, false}}, 300), (std::vector<double>{300}));
    EXPECT_EQ(columnOffsets({100, 50, 30}), (std::vector<double>{0, 120, 190}));
}

TEST(KitLayoutTest, NegativeRemainderGivesFlexibleColumnsNothing) {
    const auto widths = columnWidths(pairingsColumns(), 200);
    EXPECT_EQ(widths[0], 0);
    EXPECT_EQ(widths[1], 0);
    EXPECT_EQ(round2(widths[2]), 76.5);
    EXPECT_EQ(widths[5], 96);
}

TEST(KitLayoutTest, FlexWeightsRoundHalvesAwayFromZero) {
    // 1.25 weighs 13 (rint would give 12): 13 : 10 of 230.
    const auto widths = columnWidths({{std::nullopt, 1.25, false}, {std::nullopt, 1, false}}, 250);
    EXPECT_DOUBLE_EQ(widths[0], 130);
    EXPECT_DOUBLE_EQ(widths[1], 100);
}

TEST(KitLayoutTest, WrapLinesKeepsOrderAndRightAlignsEachLine) {
    const WrappedLines wrapped = wrapLines({100, 100, 100}, 220, 10);
    ASSERT_EQ(wrapped.items.size(), 3u);
    EXPECT_EQ(wrapped.lines, 2);
    EXPECT_EQ(wrapped.width, 210);
    EXPECT_EQ(wrapped.items[0].line, 0);
    EXPECT_EQ(wrapped.items[1].line, 0);
    EXPECT_EQ(wrapped.items[2].line, 1);
    EXPECT_EQ(wrapped.items[0].x, 0);
    EXPECT_EQ(wrapped.items[1].x, 110);
    EXPECT_EQ(wrapped.items[2].x, 110);
    // An item wider than a line stands alone; nothing to wrap is empty.
    const WrappedLines wide = wrapLines({300, 50}, 220, 10);
    EXPECT_EQ(wide.items[1].line, 1);
    EXPECT_EQ(wrapLines({}, 220, 10).lines, 0);
}

}  // namespace
}  // namespace wendlemark
