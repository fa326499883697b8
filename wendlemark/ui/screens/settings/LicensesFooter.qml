import QtQuick
import Wendlemark.Kit

// The room under the last notice. The list builds it from this file (a
// component of the page's file could not be built as a list's footer in
// Qt 6.4).
Item {
    width: 1
    height: 24 + Metrics.bottomInset
}
