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

TEST(KitLayoutTest, ColumnsShortOfTheirContentTakeRoomFromThoseWithSomeToSpare) {
    // The pairings table with the route under the name: what a status, a
    // schedule on two lines and a title need at the smallest window.
    const std::vector<TableColumnSpec> columns = {{std::nullopt, 1, false, 84},
                                                  {170, 1, false, 131},
                                                  {110, 1, false, 108},
                                                  {80, 1, false, 62},
                                                  {96, 1, true, 0}};
    const double available = 587;
    std::vector<TableColumnSpec> plain = columns;
    for (TableColumnSpec& column : plain)
        column.least = 0;
    const auto rule = columnWidths(plain, available);
    const auto widths = columnWidths(columns, available);
    // The rule alone leaves the status 99.92 wide.
    EXPECT_EQ(round2(rule[2]), 99.92);
    EXPECT_EQ(widths[2], 108);
    EXPECT_EQ(widths[0], 84) << "the name has nothing to spare";
    EXPECT_EQ(widths[4], 96);
    double sum = 80;
    for (const double w : widths)
        sum += w;
    EXPECT_NEAR(sum, available, 1e-9);
    // The schedule and the last sync give in proportion to what each has
    // over its need.
    EXPECT_NEAR((rule[1] - widths[1]) / (rule[3] - widths[3]), (rule[1] - 131) / (rule[3] - 62),
                1e-9);
    EXPECT_GT(widths[1], 131);
    EXPECT_GT(widths[3], 62);

    // Wide, every column has its need: the rule's widths stand. A scalable
    // column needs no more than its width.
    std::vector<TableColumnSpec> wide = columns;
    wide[2].least = 400;
    EXPECT_EQ(columnWidths(wide, 1000), columnWidths(plain, 1000));

    // Too narrow for every need: those with room come down to their needs,
    // and the one short of its need takes what that frees.
    const auto narrow = columnWidths(columns, 560);
    const auto narrowRule = columnWidths(plain, 560);
    EXPECT_NEAR(narrow[1], 131, 1e-9);
    EXPECT_NEAR(narrow[3], 62, 1e-9);
    EXPECT_NEAR(narrow[2], narrowRule[2] + (narrowRule[1] - 131) + (narrowRule[3] - 62), 1e-9);
    EXPECT_LT(narrow[2], 108);
    // None is left narrower than the rule left it.
    const auto tiny = columnWidths(columns, 400);
    EXPECT_EQ(tiny, columnWidths(plain, 400));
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
