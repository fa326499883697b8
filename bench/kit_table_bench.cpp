// Scrolling a column table: a ListView of 10,000 TableLines (six columns
// placed by one shared TableLayout) is scrolled through in steps of a
// page, each step timed to the frame that shows it, beside a ListView of
// the same six texts per row at fixed x. Goal: at most 1.5 times the
// baseline. Offscreen, software rendering; each figure is the best of
// WENDLEMARK_BENCH_REPEATS passes (default 5).
//
//   bench_kit_table
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <cstdio>

#include "bench_support.h"
#include "quick_scene.h"
#include "ui/kit/kit_setup.h"

namespace {

using wendlemark::bench::bestOf;
using wendlemark::bench::envInt;
using wendlemark::bench::report;

constexpr int kSteps = 60;

constexpr char kKitTable[] = R"(
import QtQuick
import Wendlemark.Kit
ListView {
    width: 1080; height: 700
    TableLayout {
        id: table
        columns: [{ label: "Pairing", flex: 1.1 }, { label: "Folder", flex: 1.5 },
                  { label: "Status", width: 170 }, { label: "Last sync", width: 110 },
                  { label: "Files", width: 80, alignEnd: true }, { label: "", width: 96, fixed: true }]
        width: 1080 - 60
    }
    model: 10000
    delegate: TableLine {
        required property int index
        width: 1080
        layout: table
        minHeight: 48
        tapAction: function () {}
        cells: [Text { text: "Pairing " + index }, Text { text: "~/Folder/" + index },
                Text { text: "Up to date" }, Text { text: "2 min ago" },
                Text { text: "" + index * 7 }, Text { text: "Sync" }]
    }
}
)";

constexpr char kPlainList[] = R"(
import QtQuick
ListView {
    width: 1080; height: 700
    model: 10000
    delegate: Item {
        required property int index
        width: 1080; height: 48
        Text { x: 30; width: 187; clip: true; anchors.verticalCenter: parent.verticalCenter; text: "Pairing " + index }
        Text { x: 237; width: 256; clip: true; anchors.verticalCenter: parent.verticalCenter; text: "~/Folder/" + index }
        Text { x: 513; width: 170; clip: true; anchors.verticalCenter: parent.verticalCenter; text: "Up to date" }
        Text { x: 703; width: 110; clip: true; anchors.verticalCenter: parent.verticalCenter; text: "2 min ago" }
        Text { x: 833; width: 80; clip: true; anchors.verticalCenter: parent.verticalCenter; text: "" + index * 7 }
        Text { x: 933; width: 96; clip: true; anchors.verticalCenter: parent.verticalCenter; text: "Sync" }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: "#E3E4E8" }
    }
}
)";

using Scene = wendlemark::bench::QuickScene;

void nextFrame(QQuickWindow& window) {
    wendlemark::bench::frameAfter(window, [] {});
}

// Seconds for kSteps page-sized scroll steps, each to its frame.
double scrollPass(Scene& scene, double& offset) {
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kSteps; ++i) {
        offset += 650;
        scene.root->setProperty("contentY", offset);
        nextFrame(scene.window);
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

double measure(QQmlEngine& engine, const char* qml, int repeats) {
    Scene scene;
    wendlemark::bench::loadScene(engine, scene, qml, 1080, 700);
    nextFrame(scene.window);
    double offset = 0;
    return bestOf(repeats, [&] { return scrollPass(scene, offset); });
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    const int repeats = envInt("WENDLEMARK_BENCH_REPEATS", 5);
    try {
        QQmlEngine engine;
        wendlemark::installKit(engine);
        const double ours = measure(engine, kKitTable, repeats);
        const double baseline = measure(engine, kPlainList, repeats);
        report("kit_table.scroll_10000_lines", ours, baseline, 1.5);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_kit_table: %s\n", e.what());
        return 1;
    }
    return 0;
}
