// The setup-code scanner's reading of one 1280 x 720 camera frame in grey
// (what the camera hands over: its luma plane) holding a setup code of
// 1,986 characters (version 33, 149 modules, 4 pixels a module).
// Dark on light: decodeImage beside zxing-cpp's ReadBarcodes alone on the
// same frame. Light on dark (an inverted display): decodeImage beside
// ReadBarcodes on the frame inverted beforehand. Both are guards against
// pathologies, goal 3. Each
// figure is the best of WENDLEMARK_BENCH_REPEATS runs (default 15) of 5
// reads, ours and the baseline taking turns.
//
//   bench_scanner
#include <ZXing/ReadBarcode.h>

#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "bench_support.h"
#include "ui/bridge/setup/decode_image.h"
#include "ui/harness/image_feed_scanner.h"

namespace {

namespace bench = wendlemark::bench;

constexpr int kReads = 5;

std::size_t zxingAlone(const QImage& grey) {
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    return ZXing::ReadBarcodes(
               ZXing::ImageView(grey.constBits(), grey.width(), grey.height(),
                                ZXing::ImageFormat::Lum, static_cast<int>(grey.bytesPerLine())),
               hints)
        .size();
}

void measure(const char* figure, const QImage& frame, const QImage& baselineFrame,
             const QString& expected, double goal, int repeats) {
    if (wendlemark::decodeImage(frame) != QStringList{expected} || zxingAlone(baselineFrame) != 1)
        throw std::runtime_error(std::string(figure) + ": the frame does not read");
    double ours = 1e9;
    double baseline = 1e9;
    for (int i = 0; i < repeats; ++i) {
        ours = std::min(ours, bench::timeIt([&] {
                            for (int r = 0; r < kReads; ++r)
                                wendlemark::decodeImage(frame);
                        }));
        baseline = std::min(baseline, bench::timeIt([&] {
                                for (int r = 0; r < kReads; ++r)
                                    zxingAlone(baselineFrame);
                            }));
    }
    bench::report(std::string("scanner.") + figure, ours / kReads, baseline / kReads, goal);
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const int repeats = bench::envInt("WENDLEMARK_BENCH_REPEATS", 15);
    // A setup code's shape: tag, expiry, URL-safe Base64.
    std::string code = "WENDLEMARK1:1714556100123:";
    for (int i = 0; code.size() < 1986; ++i)
        code += "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"[(i * 37) % 64];
    const QString text = QString::fromStdString(code);
    try {
        const QImage darkOnLight = wendlemark::ImageFeedScanner::codeFrame(text, false)
                                       .convertToFormat(QImage::Format_Grayscale8);
        measure("decode", darkOnLight, darkOnLight, text, 3.0, repeats);
        const QImage lightOnDark = wendlemark::ImageFeedScanner::codeFrame(text, true)
                                       .convertToFormat(QImage::Format_Grayscale8);
        QImage inverted = lightOnDark.copy();
        inverted.invertPixels();
        measure("decode_light_on_dark", lightOnDark, inverted, text, 3.0, repeats);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_scanner: %s\n", e.what());
        return 1;
    }
    return 0;
}
