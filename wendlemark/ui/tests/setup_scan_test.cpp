#include <gtest/gtest.h>
#include <qrencode.h>

#include <QImage>
#include <QPainter>
#include <QString>
#include <memory>
#include <string>

#include "ui/bridge/decode_image.h"

namespace wendlemark {
namespace {

// `text` as a QR symbol, `scale` pixels a module, on a quiet zone of four
// modules, in the middle of a picture of `size`.
QImage symbolImage(const std::string& text, int scale, QRgb module, QRgb ground,
                   QSize size = {640, 480}, QImage::Format format = QImage::Format_RGB32) {
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_L), &QRcode_free);
    EXPECT_NE(code, nullptr);
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0x80, 0x80, 0x80));
    const int n = code->width;
    const int side = (n + 8) * scale;
    const QPoint origin((size.width() - side) / 2, (size.height() - side) / 2);
    QPainter painter(&image);
    painter.fillRect(QRect(origin, QSize(side, side)), QColor::fromRgb(ground));
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            if (code->data[y * n + x] & 1) {
                painter.fillRect(origin.x() + (x + 4) * scale, origin.y() + (y + 4) * scale, scale,
                                 scale, QColor::fromRgb(module));
            }
        }
    }
    painter.end();
    return image.convertToFormat(format);
}

TEST(DecodeImageTest, ReadsCodesDarkOnLightAndLightOnDarkInAnyFormat) {
    const std::string setup = "WENDLEMARK1:1700000300000:" + std::string(400, 'x');
    struct Case {
        const char* name;
        QRgb module;
        QRgb ground;
        QImage::Format format;
    };
    const Case cases[] = {
        {"black on white, colour", 0xFF000000, 0xFFFFFFFF, QImage::Format_RGB32},
        {"black on white, grey", 0xFF000000, 0xFFFFFFFF, QImage::Format_Grayscale8},
        {"light on dark (the light theme's code)", 0xFFF5F5F7, 0xFF1C1C1E, QImage::Format_RGB32},
        {"light on dark, grey", 0xFFF5F5F7, 0xFF1C1C1E, QImage::Format_Grayscale8},
        {"light on dark, with alpha", 0xFFF5F5F7, 0xFF1C1C1E, QImage::Format_ARGB32_Premultiplied},
    };
    for (const Case& c : cases) {
        const QImage image = symbolImage(setup, 3, c.module, c.ground, {640, 480}, c.format);
        EXPECT_EQ(decodeImage(image), QStringList{QString::fromStdString(setup)}) << c.name;
    }
}

TEST(DecodeImageTest, AWebAddressIsReadAsItIs) {
    const QImage image = symbolImage("https://example.org/a?b=c", 4, 0xFF000000, 0xFFFFFFFF);
    EXPECT_EQ(decodeImage(image), QStringList{QStringLiteral("https://example.org/a?b=c")});
}

TEST(DecodeImageTest, APictureWithoutACodeGivesNothing) {
    QImage plain(1280, 720, QImage::Format_RGB32);
    plain.fill(Qt::white);
    EXPECT_TRUE(decodeImage(plain).isEmpty());
    EXPECT_TRUE(decodeImage(QImage()).isEmpty());
    // Half a symbol: the finder patterns of one side are not enough.
    QImage half = symbolImage("half a code", 4, 0xFF000000, 0xFFFFFFFF);
    QPainter(&half).fillRect(QRect(0, 0, half.width() / 2, half.height()), Qt::white);
    EXPECT_TRUE(decodeImage(half).isEmpty());
}

}  // namespace
}  // namespace wendlemark
