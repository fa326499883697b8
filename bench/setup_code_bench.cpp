// The setup code page's QR symbol for a code of 2000 characters (version
// 33, 149 modules): encoded and drawn by QrCodeItem (its symbol taken out of
// libqrencode's bytes, then whole-pixel modules in the 232 square), beside
// libqrencode encoding the same text plus a plain QImage fill of its
// modules, pixel by pixel. At scale 1 and 2; a guard against pathologies,
// goal 3. Each figure is the
// best of WENDLEMARK_BENCH_REPEATS runs (default 5) of 100 symbols.
#include <qrencode.h>

#include <QColor>
#include <QImage>
#include <QString>
#include <cmath>
#include <cstdio>
#include <string>

#include "bench_support.h"
#include "ui/bridge/setup/qr_code_item.h"

namespace {

namespace bench = wendlemark::bench;
using wendlemark::QrCodeItem;

constexpr int kSymbols = 100;
constexpr double kSide = 232;
constexpr double kMargin = 14;

QString codeText() {
    // Letters and digits in no repeating order, as a compressed payload is.
    std::string text = "WENDLEMARK1:1714556100000:";
    std::uint32_t seed = 12345;
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    while (text.size() < 2000) {
        seed = seed * 1103515245U + 12345U;
        text += alphabet[(seed >> 16) % 64];
    }
    return QString::fromStdString(text);
}

// libqrencode, then each dark module's pixels set one by one.
std::int64_t plain(const QByteArray& text, double dpr) {
    QRcode* code = QRcode_encodeString8bit(text.constData(), 0, QR_ECLEVEL_L);
    if (code == nullptr)
        throw std::runtime_error("libqrencode refused the text");
    const int n = code->width;
    const int square = static_cast<int>(std::lround(kSide * dpr));
    const int m = static_cast<int>(std::floor((kSide - 2 * kMargin) * dpr / n));
    const int offset = (square - m * n) / 2;
    QImage image(square, square, QImage::Format_RGB32);
    image.fill(QColor(0x1a, 0x1a, 0x1a));
    const QRgb light = qRgb(0xf4, 0xf1, 0xea);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if ((code->data[y * n + x] & 1U) != 0)
                for (int dy = 0; dy < m; ++dy)
                    for (int dx = 0; dx < m; ++dx)
                        image.setPixel(offset + x * m + dx, offset + y * m + dy, light);
    QRcode_free(code);
    return image.pixel(square / 2, square / 2);
}

std::int64_t ours(const QString& text, double dpr) {
    const auto symbol = QrCodeItem::encode(text);
    const QImage image = QrCodeItem::render(symbol ? &*symbol : nullptr, kSide, kMargin, dpr,
                                            QColor(0x1a, 0x1a, 0x1a), QColor(0xf4, 0xf1, 0xea));
    return image.pixel(image.width() / 2, image.height() / 2);
}

}  // namespace

int main() {
    const int repeats = bench::envInt("WENDLEMARK_BENCH_REPEATS", 5);
    const QString text = codeText();
    const QByteArray bytes = text.toUtf8();
    const auto symbol = QrCodeItem::encode(text);
    std::printf("code of %lld characters: %d modules\n", static_cast<long long>(text.size()),
                symbol ? symbol->size : 0);
    for (const double dpr : {1.0, 2.0}) {
        // Both draw the same picture; the sums keep the work from being dropped.
        std::int64_t sink = 0;
        const double mine = bench::bestOf(repeats, [&] {
            return bench::timeIt([&] {
                for (int i = 0; i < kSymbols; ++i)
                    sink += ours(text, dpr);
            });
        });
        const double base = bench::bestOf(repeats, [&] {
            return bench::timeIt([&] {
                for (int i = 0; i < kSymbols; ++i)
                    sink -= plain(bytes, dpr);
            });
        });
        if (sink != 0)
            std::printf("the two drawings differ\n");
        bench::report(
            std::string("setup_code.encode_and_draw_2000_chars_at_") + (dpr == 1.0 ? "1x" : "2x"),
            mine, base, 3.0);
    }
    return 0;
}
