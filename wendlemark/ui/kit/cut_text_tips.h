// A text cut short (elided, or cut off by its maximum line count) reads
// whole in a tool tip while the pointer rests on it, in every Qt Quick
// window of the process and whichever screen drew it, so that no screen has
// to remember to offer one.
//
// One filter on the application watches the pointer's moves over the
// windows and finds the text drawn at that point: the topmost visible item
// with content there, so that a sheet, its scrim or a menu hides what lies
// under it, while a mouse area or a layout over a text does not. The text
// shows in that item's attached ToolTip (the one instance Controls shares
// per engine), after the usual delay, and goes when the pointer leaves it,
// presses, or leaves the window. Everything runs on the GUI thread.
#pragma once

#include <QPointF>

class QQuickItem;
class QQuickWindow;

namespace wendlemark {

// Installs the filter; once per process, later calls do nothing.
void installCutTextTips();

// The text item drawn topmost at `scenePos` in `window` when it is cut
// short; null when the topmost item there is anything else.
QQuickItem* cutTextAt(QQuickWindow& window, QPointF scenePos);

}  // namespace wendlemark
