// Opening and closing a sheet: 100 times a desktop sheet (a SheetScaffold
// with a section of 40 rows) through Sheets.open, each open and each close
// timed to the frame that shows it, beside a plain modal Popup with the
// same 40 rows, opened and closed the same way. Motion is off in both (the
// 200 ms slide would measure the clock). A guard against pathologies: at
// most 3 times the baseline. Offscreen, software rendering; each figure is the best of
// WENDLEMARK_BENCH_REPEATS passes (default 3).
//
//   bench_sheet_open
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <cstdio>
#include <stdexcept>

#include "bench_support.h"
#include "quick_scene.h"
#include "ui/harness/ui_fixture.h"

namespace {

using wendlemark::bench::bestOf;
using wendlemark::bench::envInt;
using wendlemark::bench::frameAfter;
using wendlemark::bench::report;

constexpr int kOpens = 100;

constexpr char kScene[] = R"(
import QtQuick
import QtQuick.Controls
import Wendlemark.Kit
Item {
    id: root
    width: 1080; height: 700
    Metrics.reducedMotion: true
    property var current: null

    Component {
        id: ours
        SheetScaffold {
            title: "Forty rows"
            actions: [{ label: "Close", onPressed: function () { sheet.close(true) } }]
            SheetSection {
                flush: true
                Repeater {
                    model: 40
                    Text { height: 30; text: "Row " + index }
                }
            }
        }
    }
    function openOurs() {
        Sheets.open(ours, {}, { context: root })
        current = Sheets.openSheets[Sheets.openSheets.length - 1]
    }
    function closeOurs() { current.close(true) }

    Component {
        id: plain
        Popup {
            modal: true
            x: 305; y: 54; width: 470; height: 634
            background: Rectangle { color: "white" }
            contentItem: Column {
                Text { text: "Forty rows" }
                Repeater {
                    model: 40
                    Text { height: 30; text: "Row " + index }
                }
            }
            onClosed: destroy()
        }
    }
    function openPlain() {
        current = plain.createObject(root)
        current.open()
    }
    function closePlain() { current.close() }
}
)";

void call(QObject* root, const char* method) {
    if (!QMetaObject::invokeMethod(root, method))
        throw std::runtime_error(std::string("the scene has no ") + method);
}

// Seconds for kOpens opens and closes, each to its frame; the closed
// popup's deletion counts too.
double pass(wendlemark::bench::QuickScene& scene, const char* open, const char* close) {
    double seconds = 0;
    for (int i = 0; i < kOpens; ++i) {
        seconds += frameAfter(scene.window, [&] { call(scene.root.get(), open); });
        seconds += frameAfter(scene.window, [&] {
            call(scene.root.get(), close);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
    }
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    const int repeats = envInt("WENDLEMARK_BENCH_REPEATS", 3);
    try {
        wendlemark::UiFixture fixture;
        QQmlEngine engine;
        fixture.install(engine);
        wendlemark::bench::QuickScene scene;
        wendlemark::bench::loadScene(engine, scene, kScene, 1080, 700);
        frameAfter(scene.window, [] {});
        // One of each first: the components compile outside the figures.
        pass(scene, "openOurs", "closeOurs");
        pass(scene, "openPlain", "closePlain");
        const double ours = bestOf(repeats, [&] { return pass(scene, "openOurs", "closeOurs"); });
        const double baseline =
            bestOf(repeats, [&] { return pass(scene, "openPlain", "closePlain"); });
        report("sheet_open.open_close_100", ours, baseline, 3.0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_sheet_open: %s\n", e.what());
        return 1;
    }
    return 0;
}
