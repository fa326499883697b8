#include "ui/kit/kit_setup.h"

#include <QtQml/qqml.h>

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QStringList>

#include "ui/bridge/filter_qml_types.h"
#include "ui/kit/kit_metrics.h"
#include "ui/kit/native_colors.h"
#include "ui/kit/theme.h"
#include "ui/kit/tinted_image_provider.h"
#include "util/errors.h"

namespace wendlemark {

namespace {

// The faces bundled in the kit's resources (see ui/kit/kit.cmake).
const char* const kFontFiles[] = {
    ":/fonts/SpaceGrotesk-Regular.ttf",
    ":/fonts/SpaceGrotesk-Medium.ttf",
    ":/fonts/SpaceGrotesk-SemiBold.ttf",
    ":/fonts/SpaceGrotesk-Bold.ttf",
    ":/fonts/Inter-Regular.otf",
    ":/fonts/Inter-SemiBold.otf",
    ":/fonts/Inter-Bold.otf",
    ":/fonts/GeistMono-Regular.ttf",
    ":/fonts/GeistMono-Medium.ttf",
    ":/fonts/GeistMono-SemiBold.ttf",
    ":/fonts/GeistMono-Bold.ttf",
    ":/fonts/MaterialIcons-Regular.ttf",
};

constexpr int kWindowFontPixels = 13;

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

void registerTypes() {
    static bool done = false;
    if (done)
        return;
    done = true;
    qmlRegisterUncreatableType<Palette>("Wendlemark.Kit", 1, 0, "Palette",
                                        QStringLiteral("Palettes come from NativeColors"));
    qmlRegisterSingletonInstance("Wendlemark.Kit", 1, 0, "NativeColors", &kitColors());
    qmlRegisterSingletonInstance("Wendlemark.Kit", 1, 0, "Theme", &kitTheme());
    qmlRegisterUncreatableType<Metrics>("Wendlemark.Kit", 1, 0, "Metrics",
                                        QStringLiteral("Metrics is attached to items"));
    qmlRegisterType<TableLayout>("Wendlemark.Kit", 1, 0, "TableLayout");
    qmlRegisterSingletonType<KitLayout>("Wendlemark.Kit", 1, 0, "KitLayout",
                                        [](QQmlEngine*, QJSEngine*) { return new KitLayout; });
    // The filter screens' C++ (module Wendlemark.Filters).
    registerFilterQmlTypes();
}

}  // namespace

void installKitFonts() {
    static bool done = false;
    if (done)
        return;
    QStringList failed;
    for (const char* file : kFontFiles) {
        if (QFontDatabase::addApplicationFont(QString::fromLatin1(file)) < 0)
            failed << QString::fromLatin1(file);
    }
    if (!failed.isEmpty())
        throw StateError("Bundled fonts did not load: " + failed.join(u", ").toStdString());
    done = true;
    // Before the first QtQuick.Controls import; else the platform's default
    // (Fusion) would draw the standard controls.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // No face with tabular figures is bundled yet (Qt 6.4 cannot switch on
    // the "tnum" feature): tabular texts use the body face meanwhile.
    QFont::insertSubstitution(QStringLiteral("Inter Tabular"),
                              QString::fromLatin1(kBodyFontFamily));
    QFont font(QString::fromLatin1(kBodyFontFamily));
    font.setPixelSize(kWindowFontPixels);
    QGuiApplication::setFont(font);
}

NativeColors& kitColors() {
    return *kit().colors;
}

Theme& kitTheme() {
    return *kit().theme;
}

void installKit(QQmlEngine& engine) {
    installKitFonts();
    registerTypes();
    engine.addImportPath(QStringLiteral("qrc:/"));
    if (engine.imageProvider(QStringLiteral("tinted")) == nullptr)
        engine.addImageProvider(QStringLiteral("tinted"), new TintedImageProvider);
}

}  // namespace wendlemark
