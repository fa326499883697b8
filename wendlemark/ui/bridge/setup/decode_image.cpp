#include "ui/bridge/setup/decode_image.h"

#include <ZXing/ReadBarcode.h>

#include <cstdint>
#include <string>
#include <vector>

namespace wendlemark {
namespace {

ZXing::DecodeHints qrHints() {
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    return hints;
}

QStringList read(const std::uint8_t* pixels, int width, int height, int stride) {
    static const ZXing::DecodeHints hints = qrHints();
    QStringList texts;
    for (const auto& result : ZXing::ReadBarcodes(
             ZXing::ImageView(pixels, width, height, ZXing::ImageFormat::Lum, stride), hints)) {
        if (result.isValid()) {
            const std::string text = result.text();
            texts.append(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        }
    }
    return texts;
}

// Every sixth row: a finder pattern's 3-module centre is crossed by at least
// one of them once modules are 2 pixels or more (a code a camera can read).
constexpr int kGuessRowStep = 6;

// Whether the picture more likely holds a light-on-dark code: it counts the
// rows that cross a finder pattern (runs of 1:1:3:1:1 modules) with a light
// centre against those with a dark centre, on every sixth row. A reading
// pass over a whole frame costs about as much when it finds nothing as when
// it finds a code, so reading the likelier way first saves a whole pass;
// a wrong guess only costs that pass, as reading as-is-then-inverted would.
bool likelyLightOnDark(const QImage& grey) {
    int lightCentres = 0;
    int darkCentres = 0;
    std::vector<int> runs;
    const int width = grey.width();
    for (int y = 0; y < grey.height(); y += kGuessRowStep) {
        const std::uint8_t* row = grey.constScanLine(y);
        long sum = 0;
        for (int x = 0; x < width; ++x) {
            sum += row[x];
        }
        const int threshold = static_cast<int>(sum / width);
        runs.clear();
        bool light = row[0] > threshold;
        const bool firstLight = light;
        int length = 0;
        for (int x = 0; x < width; ++x) {
            const bool here = row[x] > threshold;
            if (here == light) {
                ++length;
            } else {
                runs.push_back(length);
                light = here;
                length = 1;
            }
        }
        runs.push_back(length);
        // Run i is light when i has the parity of the first light run.
        for (std::size_t i = 2; i + 2 < runs.size(); ++i) {
            const int total = runs[i - 2] + runs[i - 1] + runs[i] + runs[i + 1] + runs[i + 2];
            if (total < 7) {
                continue;
            }
            // Each side run one module, the centre three, within half a
            // module (in sevenths of the total, times two).
            const auto near = [total](int run, int modules) {
                const int diff = 14 * run - 2 * modules * total;
                return diff <= total && diff >= -total;
            };
            if (near(runs[i - 2], 1) && near(runs[i - 1], 1) && near(runs[i], 3) &&
                near(runs[i + 1], 1) && near(runs[i + 2], 1)) {
                const bool centreLight = ((i % 2) == 0) == firstLight;
                ++(centreLight ? lightCentres : darkCentres);
            }
        }
    }
    return lightCentres > darkCentres;
}

}  // namespace

QStringList decodeImage(const QImage& image) {
    if (image.isNull()) {
        return {};
    }
    // A grey picture is read in place; any other is converted once.
    const QImage grey = image.format() == QImage::Format_Grayscale8
                            ? image
                            : image.convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull()) {
        return {};
    }
    const int width = grey.width();
    const int height = grey.height();
    const auto asIs = [&] {
        return read(grey.constBits(), width, height, static_cast<int>(grey.bytesPerLine()));
    };
    const auto swapped = [&] {
        std::vector<std::uint8_t> inverted(static_cast<std::size_t>(width) * height);
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* from = grey.constScanLine(y);
            std::uint8_t* to = inverted.data() + static_cast<std::size_t>(y) * width;
            for (int x = 0; x < width; ++x) {
                to[x] = static_cast<std::uint8_t>(255 - from[x]);
            }
        }
        return read(inverted.data(), width, height, width);
    };
    if (likelyLightOnDark(grey)) {
        QStringList texts = swapped();
        return texts.isEmpty() ? asIs() : texts;
    }
    QStringList texts = asIs();
    return texts.isEmpty() ? swapped() : texts;
}

}  // namespace wendlemark
