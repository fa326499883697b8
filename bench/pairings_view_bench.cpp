// The pairings section of the home screen over 500 pairings: the time to
// its first frame, and a scripted scroll to the end of its table in steps
// of a page, each step timed to the frame that shows it; beside a plain
// ListView of the same rows and texts at fixed x (the texts taken from the
// view's own model). Goals: first frame at most 2 times, scroll at most 1.5
// times the baseline. Under Xvfb (xcb), 1080 × 700; each figure is the best
// of WENDLEMARK_BENCH_REPEATS runs (default 5).
//
//   bench_pairings_view
#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <cstdio>
#include <memory>
#include <string>

#include "bench_support.h"
#include "data/account.h"
#include "data/app_database.h"
#include "quick_scene.h"
#include "state/accounts_notifier.h"
#include "state/app_state.h"
#include "state/pairings_notifier.h"
#include "ui/harness/ui_fixture.h"

namespace {

using wendlemark::bench::bestOf;
using wendlemark::bench::envInt;
using wendlemark::bench::frameAfter;
using wendlemark::bench::report;

// The metric names in main spell out 500 as text, so a change here needs the same change there, or
// the figures would be reported under the wrong size.
constexpr int kPairings = 500;

// The size must match the 1080 × 700 that measure passes to loadScene. The view must also hold an
// item whose objectName is "pairings-list", since findList looks for that name in this scene and
// in the plain one.
constexpr char kPairingsView[] = R"(
import QtQuick
import Wendlemark.Screens
PairingsView { width: 1080; height: 700 }
)";

// The same six texts per row, as plain Text items at the table's x.
constexpr char kPlainList[] = R"(
import QtQuick
import Wendlemark.State
Item {
    width: 1080; height: 700
    ListView {
        objectName: "pairings-list"
        y: 120
        width: 1080; height: 580
        clip: true
        model: PairingsModel
        delegate: Item {
            required property string name
            required property string arrow
            required property string route
            required property string schedule
            required property string statusLabel
            required property string lastSync
            width: 1080; height: 56
            Text { x: 30; width: 190; clip: true; anchors.verticalCenter: parent.verticalCenter; text: name }
            Text { x: 220; width: 260; clip: true; anchors.verticalCenter: parent.verticalCenter; text: arrow + " " + route }
            Text { x: 480; width: 170; clip: true; anchors.verticalCenter: parent.verticalCenter; text: schedule }
            Text { x: 650; width: 110; clip: true; anchors.verticalCenter: parent.verticalCenter; text: statusLabel }
            Text { x: 760; width: 80; clip: true; anchors.verticalCenter: parent.verticalCenter; horizontalAlignment: Text.AlignRight; text: lastSync }
            Text { x: 1030; width: 20; anchors.verticalCenter: parent.verticalCenter; text: ">" }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: "#E3E4E8" }
        }
    }
}
)";

// The account goes in first because the pairings name it by its id, "bench".
void storePairings(wendlemark::UiFixture& fixture) {
    wendlemark::AppState& state = fixture.state();
    state.database().insertAccount(
        {"bench", "Home NAS", wendlemark::ProviderKind::webdav, {{"username", "ann"}}});
    for (int i = 0; i < kPairings; ++i) {
        wendlemark::Pairing pairing;
        pairing.id = "p" + std::to_string(i);
        // Counting from 1000 keeps the names at four digits, "Pairing 1000" to "Pairing 1499", so
        // they have the same length and sort alike as text and as numbers.
        pairing.name = "Pairing " + std::to_string(1000 + i);
        pairing.localPath = "/srv/bench/" + pairing.id;
        pairing.accountId = "bench";
        pairing.remotePrefix = "photos/" + pairing.id;
        // The remainder picks the direction, so the three kinds alternate down the table: of 500
        // rows, 167 push, 167 pull and 166 twoWay.
        pairing.direction = i % 3 == 0 ? "push" : i % 3 == 1 ? "pull" : "twoWay";
        state.database().insertPairing(pairing);
    }
    // The rows were inserted straight into the database, so both notifiers are told to reload
    // before a scene is built on them.
    state.accounts().reload();
    state.pairings().reload();
}

// Searches the descendants of root at any depth, but not root itself, and gives nullptr when none
// carries the name. In the plain scene the ListView is a child of the root Item for this reason.
QQuickItem* findList(QQuickItem* root) {
    return root->findChild<QQuickItem*>(QStringLiteral("pairings-list"));
}

// Both in seconds. A scroll of 0 also means "not measured yet" to the lambdas in main.
struct Timings {
    double firstFrame = 0;
    double scroll = 0;
};

// Builds a scene of its own for the QML text and drops it on return, while the engine is the
// caller's and lives on from one run to the next.
Timings measure(QQmlEngine& engine, const char* qml) {
    wendlemark::bench::QuickScene scene;
    Timings timings;
    // Loading happens inside the timed action, so the figure includes creating the items as well
    // as drawing them.
    timings.firstFrame = frameAfter(
        scene.window, [&] { wendlemark::bench::loadScene(engine, scene, qml, 1080, 700); });
    // Only possible after the load above, which fills scene.root.
    QQuickItem* list = findList(scene.root.get());
    if (list == nullptr)
        throw std::runtime_error("no pairings-list in the scene");
    QElapsedTimer timer;
    timer.start();
    double offset = 0;
    // The largest contentY that still fills the list. For the plain list that is 500 × 56 − 580 =
    // 27,420, reached in 48 steps: 47 of 580 and a last one of 160. A list shorter than its own
    // height gives no steps at all.
    const double end = list->property("contentHeight").toDouble() - list->height();
    while (offset < end) {
        // Capping at end makes the last step land on it exactly, which is what ends the loop.
        offset = std::min(end, offset + list->height());
        // Waiting for a frame after each move keeps several moves from being merged into one; the
        // single step's time is not used, as the timer spans the whole scroll.
        frameAfter(scene.window, [&] { list->setProperty("contentY", offset); });
    }
    timings.scroll = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    return timings;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const int repeats = envInt("WENDLEMARK_BENCH_REPEATS", 5);
    try {
        wendlemark::UiFixture fixture;
        fixture.completeOnboarding();
        storePairings(fixture);
        // Declared after the fixture so that it is destroyed before it, as the engine's scenes
        // draw on the fixture's state.
        QQmlEngine engine;
        fixture.install(engine);
        Timings ours;
        Timings baseline;
        // One run yields both figures, but bestOf keeps only the returned one, so the lambda
        // tracks the best scroll itself. The two bests may therefore come from different runs.
        ours.firstFrame = bestOf(repeats, [&] {
            const Timings t = measure(engine, kPairingsView);
            ours.scroll = ours.scroll == 0 ? t.scroll : std::min(ours.scroll, t.scroll);
            return t.firstFrame;
        });
        // Uses the same engine and stored pairings as the runs above, so the two sides differ only
        // in the QML text.
        baseline.firstFrame = bestOf(repeats, [&] {
            const Timings t = measure(engine, kPlainList);
            baseline.scroll = baseline.scroll == 0 ? t.scroll : std::min(baseline.scroll, t.scroll);
            return t.firstFrame;
        });
        report("pairings_view.first_frame_500", ours.firstFrame, baseline.firstFrame, 2.0);
        report("pairings_view.scroll_500", ours.scroll, baseline.scroll, 1.5);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_pairings_view: %s\n", e.what());
        return 1;
    }
    return 0;
}
