// What every QML engine of the application needs before it loads a screen:
// the bundled fonts, the Basic Controls style, the window font, the kit's
// image provider, and the qrc import path of the application's QML modules.
#pragma once

#include <functional>

class QQmlEngine;

namespace wendlemark {

class NativeColors;
class Theme;

// Starts loading the system's font matcher (its configuration and the cache
// of the installed faces) on a thread of its own, beside the program's other
// start-up work, rather than at the first font the kit installs, which then
// waits for it. Optional, from the first line of main on; once per process.
void prepareFontMatcher();

// Registers the bundled font files and sets the Controls style and the
// application font. Before any QML is loaded; once per process.
// throw StateError (a bundled font that does not load)
void installKitFonts();
// The same with only the faces the launch screen draws with, so that its
// first frame comes sooner; installKitFonts adds the others later.
// throw StateError (a bundled font that does not load)
void installLaunchFonts();

// Runs `addFaces`, which registers fonts, while the Qt Quick windows that
// exist do not hear of it. A window answers every face added by dropping its
// font engines and glyph caches and laying out all its text again at its
// next frame; faces that the text already shown does not use need none of
// that. Everyone else hears of the change as usual, and the windows hear of
// later ones again, also when `addFaces` throws.
void addFacesUnseenByWindows(const std::function<void()>& addFaces);

enum class KitFonts { launch, all };

// The process's palettes and theme (created on first use, owned by the
// application object).
NativeColors& kitColors();
Theme& kitTheme();

// Makes the kit's image provider and the modules' import path known to
// `engine`, installs the fonts named, the tool tips of cut texts
// (cut_text_tips.h) and the kit's accessibility answers (accessible_items.h).
// throw StateError (a bundled font that does not load)
void installKit(QQmlEngine& engine, KitFonts fonts = KitFonts::all);

}  // namespace wendlemark
