// zxing-cpp's headers define macros named like our error types: they stay
// in this file.
#define ZX_USE_UTF8 1
#include "ui/harness/plain_code_reader.h"

#include <ZXing/ReadBarcode.h>

#include <string>

namespace wendlemark {

// Converts to 8-bit grey so that one byte is one pixel's brightness, then returns the valid
// results only; a null image gives an empty list.
QStringList readCodesAsDrawn(const QImage& image) {
    if (image.isNull())
        return {};
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    QStringList texts;
    // The view does not copy the pixels, so `grey` must live through the call. The row length is
    // passed because QImage pads rows to 4 bytes: a width of 1281 takes 1284.
    for (const ZXing::Result& result : ZXing::ReadBarcodes(
             ZXing::ImageView(grey.constBits(), grey.width(), grey.height(),
                              ZXing::ImageFormat::Lum, static_cast<int>(grey.bytesPerLine())),
             hints)) {
        if (result.isValid()) {
            const std::string text = result.text();
            texts << QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        }
    }
    return texts;
}

}  // namespace wendlemark
