#include "main_window.h"

#include <gtest/gtest.h>

#include "tests/qt_printers.h"

namespace wendlemark {
namespace {

TEST(MainWindowTest, ANarrowWindowOpensAtTheDefaultSizeCentredAndAWideOneKeepsItsFrame) {
    const QRect screen(0, 0, 1920, 1080);
    struct Row {
        QRect loaded;
        QRect opens;
    };
    const Row rows[] = {
        {QRect(10, 20, 999, 500), QRect(420, 190, 1080, 700)},
        {QRect(0, 0, 800, 600), QRect(420, 190, 1080, 700)},
        {QRect(10, 20, 1000, 500), QRect(10, 20, 1000, 500)},
        {QRect(-5, 30, 1400, 900), QRect(-5, 30, 1400, 900)},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(initialWindowGeometry(row.loaded, screen), row.opens)
            << row.loaded.width() << " wide";
    }
    // Centred on the screen's available area, which a panel may shift.
    EXPECT_EQ(initialWindowGeometry(QRect(0, 0, 999, 500), QRect(0, 24, 1920, 1056)),
              QRect(420, 202, 1080, 700));
}

// The window manager enforces the minimum (the program's own test under Xvfb
// reads the hint it gets).
TEST(MainWindowTest, TheWindowHasItsTitleAndMinimumSizeBeforeTheApplicationRuns) {
    MainWindow window(QString(), [] {});
    EXPECT_EQ(window.view().minimumSize(), QSize(860, 560));
    EXPECT_EQ(window.view().title(), "Wendlemark");
    EXPECT_FALSE(window.view().isVisible()) << "the program shows it";
}

}  // namespace
}  // namespace wendlemark
