// The preview sheet's first frame: the time from opening the preview of a
// plan of 100,000 operations to the frame that shows it, beside the same for
// a plan of 200 operations (both list 200 rows). The plan is held by QML
// before the timing starts, as the home actions hand it over. Goal: at most
// 1.3 times the baseline. Offscreen, software rendering, motion off; each
// figure is the best of WENDLEMARK_BENCH_REPEATS openings (default 10).
//
//   bench_plan_preview
#include <QGuiApplication>
#include <QMetaObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QVariant>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "model/sync_plan.h"
#include "quick_scene.h"
#include "state/l10n_cell.h"
#include "ui/bridge/plan/sync_plan_value.h"
#include "ui/bridge/shared/state_module.h"
#include "ui/kit/kit_setup.h"

namespace {

using wendlemark::bench::bestOf;
using wendlemark::bench::envInt;
using wendlemark::bench::frameAfter;
using wendlemark::bench::report;
using Scene = wendlemark::bench::QuickScene;

constexpr char kScene[] = R"(
import QtQuick
import Wendlemark.Kit
import Wendlemark.Screens
import Wendlemark.State
Item {
    id: root
    width: 1080; height: 700
    property syncPlan plan
    Metrics.reducedMotion: true
    PlanDialogs { id: dialogs }
    function openPreview() { dialogs.showPreview(plan, root) }
    function closeAll() {
        for (const s of Sheets.openSheets)
            s.close(undefined)
    }
}
)";

QVariant planOf(int count) {
    std::vector<wendlemark::SyncOp> ops;
    ops.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        ops.push_back({wendlemark::OpKind::upload, "photos/2024/IMG_" + std::to_string(i) + ".CR3",
                       25'000'000 + i, std::nullopt});
    return QVariant::fromValue(
        wendlemark::SyncPlanValue(wendlemark::SyncPlan(std::move(ops), count)));
}

double firstFrame(Scene& scene, int repeats) {
    return bestOf(repeats, [&] {
        const double seconds = frameAfter(
            scene.window, [&] { QMetaObject::invokeMethod(scene.root.get(), "openPreview"); });
        QMetaObject::invokeMethod(scene.root.get(), "closeAll");
        frameAfter(scene.window, [] {});
        return seconds;
    });
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    const int repeats = envInt("WENDLEMARK_BENCH_REPEATS", 10);
    try {
        wendlemark::installKitFonts();
        wendlemark::L10nCell catalogue(wendlemark::AppLocale::en,
                                       [] { return std::vector<std::string>{"en"}; });
        wendlemark::installQmlSingletons(catalogue);
        QQmlEngine engine;
        wendlemark::installKit(engine);

        Scene small;
        wendlemark::bench::loadScene(engine, small, kScene, 1080, 700);
        small.root->setProperty("plan", planOf(200));
        frameAfter(small.window, [] {});
        // One opening first: the sheet's components compile once per engine.
        firstFrame(small, 1);
        const double baseline = firstFrame(small, repeats);
        small.window.hide();

        Scene large;
        wendlemark::bench::loadScene(engine, large, kScene, 1080, 700);
        large.root->setProperty("plan", planOf(100'000));
        frameAfter(large.window, [] {});
        const double ours = firstFrame(large, repeats);
        report("plan_preview.first_frame_100k_ops", ours, baseline, 1.3);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_plan_preview: %s\n", e.what());
        return 1;
    }
    return 0;
}
