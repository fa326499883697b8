/*
 * Pins the geometry of a sheet in two layouts: a desktop panel centred under a top margin, and a
 * compact sheet of full width that rises with the keyboard. Plain numbers go in and exact results
 * are compared.
 */
#include "ui/kit/sheet_frame.h"

#include <gtest/gtest.h>

namespace wendlemark {
namespace {

TEST(SheetFrameTest, DesktopPanelHangsFromAMarginThatDependsOnTheWindowHeight) {
    struct Case {
        double height;
        double margin;
        double maxHeight;
    };
    // 600 exactly is a short window; a taller one caps the panel at 690.
    const Case cases[] = {{800, 54, 690}, {600, 12, 576}, {601, 54, 535}, {300, 12, 276}};
    for (const Case& c : cases) {
        // x is (1080 - 470) / 2 = 305. At 601 the panel gets 601 - 54 - 12 = 535; at 800 that sum
        // is 734, so the cap applies.
        const SheetFrame f = sheetFrame(false, 1080, c.height, 48, 0);
        EXPECT_EQ(f.y, c.margin) << c.height;
        EXPECT_EQ(f.maxHeight, c.maxHeight) << c.height;
        EXPECT_EQ(f.width, 470) << c.height;
        EXPECT_EQ(f.x, 305) << c.height;
        EXPECT_EQ(f.lift, 0) << c.height;
    }
}

TEST(SheetFrameTest, DesktopPanelIgnoresTheKeyboard) {
    const SheetFrame f = sheetFrame(false, 1080, 800, 48, 300);
    EXPECT_EQ(f.y, 54);
    EXPECT_EQ(f.maxHeight, 690);
    EXPECT_EQ(f.lift, 0);
}

TEST(SheetFrameTest, CompactSheetStandsOnTheKeyboardAndKeepsItsMinimumHeight) {
    struct Case {
        double keyboard;
        double height;
    };
    // With the keyboard at 300, 800 - 300 - 240 leaves 260. At 400 only 160 would be left, so the
    // height stays at 240 and the top edge moves up to 160.
    const Case cases[] = {{0, 560}, {300, 260}, {400, 240}};
    for (const Case& c : cases) {
        const SheetFrame f = sheetFrame(true, 390, 800, 240, c.keyboard);
        EXPECT_EQ(f.height, c.height) << c.keyboard;
        EXPECT_EQ(f.lift, c.keyboard) << c.keyboard;
        // Its bottom edge is the keyboard's top edge.
        EXPECT_EQ(f.y + f.height, 800 - c.keyboard) << c.keyboard;
        EXPECT_EQ(f.x, 0) << c.keyboard;
        EXPECT_EQ(f.width, 390) << c.keyboard;
    }
}

TEST(SheetFrameTest, CompactTopInsetAddsTheClampedDesignToTheSafeArea) {
    struct Case {
        double safeTop;
        double design;
        double expected;
        bool tooSmall;
    };
    // The results fit safeTop + max(design - 59, 8): 24 + (70 - 59) = 35. A design of 8 is not yet
    // too small, 3 is.
    const Case cases[] = {
        {0, 76, 17, false}, {24, 76, 41, false}, {24, 70, 35, false},
        {0, 8, 8, false},   {0, 60, 8, false},   {10, 3, 18, true},
    };
    for (const Case& c : cases) {
        bool tooSmall = false;
        EXPECT_EQ(compactTopInset(c.safeTop, c.design, &tooSmall), c.expected)
            << c.safeTop << " " << c.design;
        EXPECT_EQ(tooSmall, c.tooSmall) << c.design;
    }
}

}  // namespace
}  // namespace wendlemark
