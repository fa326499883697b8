// The frame after a theme flip: 500 rows whose colours come from
// NativeColors.current (a row tint, a text and a hairline each) are drawn
// again after the palette flips from light to dark, beside 500 rows of the
// same items whose colours are bound to three properties of one object,
// drawn again after those change. A guard against pathologies: at most 3
// times the baseline.
// Offscreen, software rendering, motion off; each figure is the best of
// WENDLEMARK_BENCH_REPEATS flips (default 20).
//
//   bench_theme_flip
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <cstdio>
#include <functional>

#include "bench_support.h"
#include "quick_scene.h"
#include "ui/kit/kit_setup.h"
#include "ui/kit/theme.h"

namespace {

using wendlemark::bench::bestOf;
using wendlemark::bench::envInt;
using wendlemark::bench::report;

constexpr char kKitRows[] = R"(
import QtQuick
import Wendlemark.Kit
Column {
    Repeater {
        model: 500
        Rectangle {
            property Palette colors: NativeColors.current
            width: 1080; height: 20
            color: index % 2 ? colors.canvasAlt : colors.canvasBase
            Text { text: "Row " + index; color: parent.colors.ink }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: parent.colors.hairline }
        }
    }
}
)";

constexpr char kPlainRows[] = R"(
import QtQuick
Column {
    id: root
    property color tint: "#ECECEE"
    property color base: "#F5F5F7"
    property color ink: "#1D1D1F"
    property color hairline: "#E3E4E8"
    Repeater {
        model: 500
        Rectangle {
            width: 1080; height: 20
            color: index % 2 ? root.tint : root.base
            Text { text: "Row " + index; color: root.ink }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: root.hairline }
        }
    }
}
)";

using Scene = wendlemark::bench::QuickScene;
using wendlemark::bench::frameAfter;

void load(QQmlEngine& engine, Scene& scene, const char* qml) {
    wendlemark::bench::loadScene(engine, scene, qml, 1080, 10000);
}

void settle(QQuickWindow& window) {
    frameAfter(window, [] {});
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    const int repeats = envInt("WENDLEMARK_BENCH_REPEATS", 20);
    try {
        QQmlEngine engine;
        wendlemark::installKit(engine);
        wendlemark::Theme& theme = wendlemark::kitTheme();
        theme.setMotion(false);
        theme.applyModeNow(QStringLiteral("light"));

        Scene kit;
        load(engine, kit, kKitRows);
        settle(kit.window);
        bool dark = false;
        const double ours = bestOf(repeats, [&] {
            dark = !dark;
            return frameAfter(kit.window, [&] {
                theme.setMode(dark ? QStringLiteral("dark") : QStringLiteral("light"));
            });
        });
        kit.window.hide();

        Scene plain;
        load(engine, plain, kPlainRows);
        settle(plain.window);
        bool flipped = false;
        const double baseline = bestOf(repeats, [&] {
            flipped = !flipped;
            return frameAfter(plain.window, [&] {
                QQuickItem& root = *plain.root;
                root.setProperty("tint",
                                 flipped ? QColor(0x25, 0x25, 0x28) : QColor(0xEC, 0xEC, 0xEE));
                root.setProperty("base",
                                 flipped ? QColor(0x1E, 0x1E, 0x20) : QColor(0xF5, 0xF5, 0xF7));
                root.setProperty("ink",
                                 flipped ? QColor(0xF5, 0xF5, 0xF7) : QColor(0x1D, 0x1D, 0x1F));
                root.setProperty("hairline",
                                 flipped ? QColor(0x3A, 0x3A, 0x3C) : QColor(0xE3, 0xE4, 0xE8));
            });
        });
        report("theme_flip.frame_500_rows", ours, baseline, 3.0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_theme_flip: %s\n", e.what());
        return 1;
    }
    return 0;
}
