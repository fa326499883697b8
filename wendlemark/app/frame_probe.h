// Diagnostics for how quickly the window answers: with the debug category
// "wendlemark.frames" on, every input event the window is handed and every
// frame it swaps is logged, so that a log's timestamps tell how long the
// program took from an input to the frame that shows its answer. Off (the
// default), nothing is installed.
#pragma once

class QQuickWindow;

namespace wendlemark {

// Installs the logging on `window` when the category is on.
void installFrameProbe(QQuickWindow& window);

}  // namespace wendlemark
