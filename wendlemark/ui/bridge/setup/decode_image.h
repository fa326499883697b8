// Reads the QR codes in a picture (a camera frame, a grabbed code).
//
// Any thread; no state.
#pragma once

#include <QImage>
#include <QStringList>

namespace wendlemark {

// The texts of the QR codes found in `image`, in the reader's order; empty
// when there is none. The picture is read in grey, first as it is and, when
// that finds nothing, with light and dark swapped: the reader only knows
// dark modules on a light ground, and a code shown light on dark (an
// inverted display, another program's dark mode) must scan too.
QStringList decodeImage(const QImage& image);

}  // namespace wendlemark
