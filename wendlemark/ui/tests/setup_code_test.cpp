/*
 * Checks the countdown of a setup code and the drawing of its QR symbol. The controller tests pass
 * plain remaining times to static helpers, so they need no clock or event loop. The item tests
 * take a text through encode, modulePixels and render, then compare the finished image with the
 * symbol, pixel by pixel.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include "ui/bridge/setup/qr_code_item.h"
#include "ui/bridge/setup/setup_code_controller.h"

namespace wendlemark {
namespace {

TEST(SetupCodeControllerTest, CountdownTexts) {
    // Times are cut to whole seconds, not rounded: 60'999 still reads 1:00. Past the expiry the
    // text stays at 0:00.
    const struct {
        std::int64_t remainingMs;
        const char* text;
    } cases[] = {
        {300'000, "5:00"}, {299'400, "4:59"}, {61'000, "1:01"}, {60'999, "1:00"},
        {9'000, "0:09"},   {500, "0:00"},     {0, "0:00"},      {-1'000, "0:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SetupCodeController::countdownText(c.remainingMs), QString::fromLatin1(c.text))
            << c.remainingMs;
}

// The tick lands 10 ms into the next shown second, and at once past the
// expiry.
TEST(SetupCodeControllerTest, TickDelays) {
    EXPECT_EQ(SetupCodeController::tickDelayMs(300'000), 10);  // 5:00 turns into 4:59
    // After 600 ms the rest is 299'000, which still reads 4:59; 10 ms more make it 298'990, which
    // reads 4:58.
    EXPECT_EQ(SetupCodeController::tickDelayMs(299'600), 610);
    EXPECT_EQ(SetupCodeController::tickDelayMs(299'000), 10);
    EXPECT_EQ(SetupCodeController::tickDelayMs(500), 510);  // 0:00 until the expiry
    EXPECT_EQ(SetupCodeController::tickDelayMs(0), 0);
    EXPECT_EQ(SetupCodeController::tickDelayMs(-20), 0);
}

QString textOf(int length) {
    QString text = QStringLiteral("WENDLEMARK1:");
    // The size grows with each letter, so the letters run on through the alphabet, from M at index
    // 12. A length below 12 gives the prefix alone.
    while (text.size() < length)
        text += QChar(u'A' + static_cast<char16_t>(text.size() % 26));
    return text;
}

TEST(QrCodeItemTest, ModulesAreWholeDevicePixels) {
    const std::optional<QrSymbol> large = QrCodeItem::encode(textOf(2000));
    ASSERT_TRUE(large);
    // A symbol has 17 + 4 * version modules a side, here 17 + 132.
    EXPECT_EQ(large->size, 149);  // version 33 at level L
    const QColor ink(0x1a, 0x1a, 0x1a);
    const QColor base(0xf4, 0xf1, 0xea);
    for (const qreal dpr : {1.0, 1.25, 2.0}) {
        SCOPED_TRACE(dpr);
        const int m = QrCodeItem::modulePixels(232, 14, dpr, large->size);
        // 204 is 232 less the margin of 14 on both sides. Cut to whole pixels, a module gets 1 at
        // scales 1 and 1.25 (255 / 149) and 2 at scale 2 (408 / 149).
        EXPECT_EQ(m, static_cast<int>(204 * dpr / 149));
        // The square's colour comes first, then that of the dark modules, so this symbol is light
        // on dark.
        const QImage image = QrCodeItem::render(&*large, 232, 14, dpr, ink, base);
        const int square = static_cast<int>(std::lround(232 * dpr));
        ASSERT_EQ(image.width(), square);
        ASSERT_EQ(image.height(), square);
        const int offset = (square - m * large->size) / 2;
        // Every device pixel of the symbol has its module's colour; the
        // margin around it is the square's.
        bool exact = true;
        for (int y = 0; y < square && exact; ++y) {
            for (int x = 0; x < square && exact; ++x) {
                const int mx = (x - offset) / m;
                const int my = (y - offset) / m;
                // Division cuts towards zero: at 2 pixels a module, the pixel just left of the
                // symbol also gives mx 0. The comparisons with the offset keep it in the margin.
                const bool inside =
                    x >= offset && y >= offset && mx < large->size && my < large->size;
                const QColor want = inside && large->dark(mx, my) ? base : ink;
                exact = image.pixelColor(x, y) == want;
            }
        }
        EXPECT_TRUE(exact);
    }
    // A short text gets a small symbol with large modules.
    const std::optional<QrSymbol> small = QrCodeItem::encode(QStringLiteral("WENDLEMARK1:x"));
    ASSERT_TRUE(small);
    EXPECT_EQ(small->size, 21);
    EXPECT_EQ(QrCodeItem::modulePixels(232, 14, 1, small->size), 9);
}

TEST(QrCodeItemTest, ARefusedTextLeavesTheSquareEmpty) {
    EXPECT_FALSE(QrCodeItem::encode(QString()));
    EXPECT_FALSE(QrCodeItem::encode(textOf(3000)));  // beyond version 40 at level L
    // Without a symbol the picture keeps its full size and is filled with the first colour.
    const QImage empty = QrCodeItem::render(nullptr, 232, 14, 1, Qt::black, Qt::white);
    EXPECT_EQ(empty.size(), QSize(232, 232));
    for (int y = 0; y < 232; y += 7)
        for (int x = 0; x < 232; x += 7)
            ASSERT_EQ(empty.pixelColor(x, y), QColor(Qt::black));
}

}  // namespace
}  // namespace wendlemark
