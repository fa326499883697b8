// A QR reader as a phone's plain camera app reads: the picture in grey as it
// is, so only dark modules on a light ground are found. (The scanner's own
// decodeImage also reads codes with light and dark swapped.)
//
// Any thread; no state.
#pragma once

#include <QImage>
#include <QStringList>

namespace wendlemark {

// The texts of the QR codes in `image`, in the reader's order.
QStringList readCodesAsDrawn(const QImage& image);

}  // namespace wendlemark
