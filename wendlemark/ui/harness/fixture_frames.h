// The fixture's look at what a window draws: a frame waited for, a pixel,
// the QR codes on screen and the window's pixel density.
//
// Main thread only.
#pragma once

#include <QString>
#include <QStringList>

class QQuickItem;

namespace wendlemark::fixture_frames {

// Draws the window that shows `item` once more and waits (at most
// `timeoutMs`) until that frame is out, so that what changed before is laid
// out and drawn. TestCase.waitForRendering waits for a frame that only
// comes when something asks for one: on a scene that has nothing left to
// draw it waits out its whole timeout. False without a window or on
// timeout.
bool waitForFrame(QQuickItem* item, int timeoutMs);
// The colour ("#rrggbb") at (x, y) of `item` as its window draws it now.
// (TestCase.grabImage's images outlive the engine and read as leaks.)
QString pixel(QQuickItem* item, int x, int y);
// The texts of the QR codes in the window that shows `item`, grabbed as it
// draws now and read in grey as a plain reader reads: dark modules on a
// light ground only (unlike the scanner's own reading, nothing is swapped).
QStringList readCodes(QQuickItem* item);
// The window's device pixels per logical pixel (1 without a window).
double devicePixelRatio(QQuickItem* item);

}  // namespace wendlemark::fixture_frames
