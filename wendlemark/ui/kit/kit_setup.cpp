#include "ui/kit/kit_setup.h"

#include <fontconfig/fontconfig.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QResource>
#include <QScopeGuard>
#include <QStringList>
#include <cstddef>
#include <future>
#include <vector>

#include "ui/kit/accessible_items.h"
#include "ui/kit/cut_text_tips.h"
#include "ui/kit/native_colors.h"
#include "ui/kit/theme.h"
#include "ui/kit/tinted_image_provider.h"
#include "util/errors.h"

namespace wendlemark {

namespace {

// The faces bundled in the kit's resources (see ui/ui.cmake). The launch
// screen draws with the first two alone; the others load after its first
// frame, which they would otherwise delay.
const char* const kLaunchFontFiles[] = {
    ":/fonts/SpaceGrotesk-SemiBold.ttf",
    ":/fonts/GeistMono-Regular.ttf",
};
const char* const kOtherFontFiles[] = {
    ":/fonts/SpaceGrotesk-Regular.ttf", ":/fonts/SpaceGrotesk-Medium.ttf",
    ":/fonts/SpaceGrotesk-Bold.ttf",    ":/fonts/Inter-Regular.otf",
    ":/fonts/Inter-SemiBold.otf",       ":/fonts/Inter-Bold.otf",
    ":/fonts/InterTabular-Regular.otf", ":/fonts/InterTabular-SemiBold.otf",
    ":/fonts/GeistMono-Medium.ttf",     ":/fonts/GeistMono-SemiBold.ttf",
    ":/fonts/GeistMono-Bold.ttf",       ":/fonts/MaterialIcons-Regular.ttf",
};

constexpr int kWindowFontPixels = 13;

// Space Grotesk has no Cyrillic (nor Greek) letters. Without this rule the
// system's matcher would draw them in its default sans face; Inter, the
// text face, sits much closer to the headings' shapes.
constexpr char kHeadingFallbackRule[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <match target="pattern">
    <test name="family"><string>Space Grotesk</string></test>
    <edit name="family" mode="append" binding="strong"><string>Inter</string></edit>
  </match>
</fontconfig>
)";

// The matcher's loading, when prepareFontMatcher started it.
std::future<void>& matcherLoading() {
    static std::future<void> loading;
    return loading;
}

void installHeadingFallback() {
    if (matcherLoading().valid())
        matcherLoading().get();
    FcConfig* config = FcConfigGetCurrent();
    if (config == nullptr ||
        !FcConfigParseAndLoadFromMemory(
            config, reinterpret_cast<const FcChar8*>(kHeadingFallbackRule), FcTrue))
        qWarning(
            "The headings' fallback face could not be set up; other letters use the "
            "system's default face");
}

struct Kit {
    QPointer<NativeColors> colors;
    QPointer<Theme> theme;
};

Kit& kit() {
    static Kit instance;
    if (!instance.colors) {
        // Parented to the application so that they go before it does.
        instance.colors = new NativeColors(QCoreApplication::instance());
        instance.theme = new Theme(*instance.colors, QCoreApplication::instance());
    }
    return instance;
}

// Registers a bundled face. The resources store the faces uncompressed, so
// the font database reads them in place in the library's mapped data, which
// stays for the process's lifetime as the database requires, rather than
// from a copy made at each start.
int addBundledFont(const QString& file) {
    const QResource resource(file);
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression)
        return QFontDatabase::addApplicationFont(file);
    return QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
        reinterpret_cast<const char*>(resource.data()), static_cast<qsizetype>(resource.size())));
}

template <std::size_t N>
void addFonts(const char* const (&files)[N]) {
    QStringList failed;
    for (const char* file : files) {
        if (addBundledFont(QString::fromLatin1(file)) < 0)
            failed << QString::fromLatin1(file);
    }
    if (!failed.isEmpty())
        throw StateError("Bundled fonts did not load: " + failed.join(u", ").toStdString());
}

}  // namespace

void addFacesUnseenByWindows(const std::function<void()>& addFaces) {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    std::vector<QPointer<QQuickWindow>> unaware;
    if (app != nullptr) {
        for (QWindow* window : QGuiApplication::allWindows()) {
            // Qt Quick's own handler is a window's one receiver of the
            // notice.
            auto* quick = qobject_cast<QQuickWindow*>(window);
            if (quick != nullptr &&
                QObject::disconnect(app, &QGuiApplication::fontDatabaseChanged, quick, nullptr))
                unaware.emplace_back(quick);
        }
    }
    const auto hearAgain = qScopeGuard([&] {
        for (const QPointer<QQuickWindow>& window : unaware) {
            // That handler is a private slot, reached by its name.
            if (window && !QObject::connect(app, SIGNAL(fontDatabaseChanged()), window.data(),
                                            SLOT(handleFontDatabaseChanged()))) {
                qWarning("A window no longer follows changes of the installed fonts");
            }
        }
    });
    addFaces();
}

void prepareFontMatcher() {
    if (matcherLoading().valid())
        return;
    // fontconfig loads its default configuration once, safely from any
    // thread; whoever asks first does the work.
    matcherLoading() = std::async(std::launch::async, [] { FcConfigGetCurrent(); });
}

void installLaunchFonts() {
    static bool done = false;
    if (done)
        return;
    // Before the first QtQuick.Controls import; else the platform's default
    // (Fusion), or a desktop's own style named in the environment, would draw
    // the standard controls. The Controls read the variable when their module
    // first loads; naming the style here rather than through QQuickStyle
    // keeps the Controls libraries out of the process until a screen imports
    // them, after the launch screen's first frame. A style asked for on the
    // command line (-style) still comes first, as Qt ranks it.
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    // Qt asks the matcher for a family's fallbacks once and keeps them:
    // the rule goes in before any text is laid out.
    installHeadingFallback();
    QFont font(QString::fromLatin1(kBodyFontFamily));
    font.setPixelSize(kWindowFontPixels);
    QGuiApplication::setFont(font);
    addFonts(kLaunchFontFiles);
    done = true;
}

void installKitFonts() {
    static bool done = false;
    if (done)
        return;
    installLaunchFonts();
    // The text shown so far, the launch screen's, uses only the launch
    // faces, and the screens that use these are made after them: a window
    // told of them would only lay out and shape everything twice in the
    // application's first frame.
    addFacesUnseenByWindows([] { addFonts(kOtherFontFiles); });
    done = true;
}

NativeColors& kitColors() {
    return *kit().colors;
}

Theme& kitTheme() {
    return *kit().theme;
}

NativeColors* NativeColorsSingleton::create(QQmlEngine*, QJSEngine*) {
    NativeColors* colors = &kitColors();
    QQmlEngine::setObjectOwnership(colors, QQmlEngine::CppOwnership);
    return colors;
}

Theme* Theme::create(QQmlEngine*, QJSEngine*) {
    Theme* theme = &kitTheme();
    QQmlEngine::setObjectOwnership(theme, QQmlEngine::CppOwnership);
    return theme;
}

void installKit(QQmlEngine& engine, KitFonts fonts) {
    if (fonts == KitFonts::launch)
        installLaunchFonts();
    else
        installKitFonts();
    engine.addImportPath(QStringLiteral("qrc:/"));
    if (engine.imageProvider(QStringLiteral("tinted")) == nullptr)
        engine.addImageProvider(QStringLiteral("tinted"), new TintedImageProvider);
    installCutTextTips();
    installAccessibleStates();
}

}  // namespace wendlemark
