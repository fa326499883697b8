// The home screen's activity section over an activity log of 10,000
// reports of 100 pairings (the 60 newest shown):
//   first_frame  from creating the view to its first frame, beside a plain
//                ListView of the same 60 rows and bands (goal 2.0);
//   scroll       scripted scroll steps through the list, each to its frame,
//                beside the same steps through the plain list (goal 1.5);
//   recompute    after a new report: the recent-activity cell's query, the
//                records through the state bridge to the shown view and its
//                rows rebuilt in place, beside listRecentReports alone
//                (goal 1.5).
// The view reads a real application state (the Qt Quick tests' harness)
// whose database holds the reports.
// Each figure is the best of WENDLEMARK_BENCH_REPEATS runs (default 5).
//
//   bench_activity_view
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantList>
#include <QVariantMap>
#include <cstdio>
#include <string>

#include "bench_support.h"
#include "data/app_database.h"
#include "quick_scene.h"
#include "state/app_state.h"
#include "state/l10n_cell.h"
#include "ui/bridge/home/activity_view_model.h"
#include "ui/bridge/shared/state_maps.h"
#include "ui/harness/ui_fixture.h"

using namespace wendlemark;
using bench::bestOf;

namespace {

constexpr int kPairings = 100;
// The harness's clock.
constexpr std::int64_t kNow = UiFixture::kStartMs;
constexpr int kScrollSteps = 40;
constexpr int kRecomputes = 50;

std::string pairingId(int i) {
    return "pairing-" + std::to_string(i % kPairings);
}

SyncReport reportFor(int i, int total) {
    SyncReport report;
    report.pairingId = pairingId(i);
    // One run every 71 minutes, the newest last: the 60 shown span three
    // days and four bands.
    report.startedAtMs = kNow - static_cast<std::int64_t>(total - i) * 71 * 60'000;
    report.durationMs = 1200 + i % 3000;
    report.filesTransferred = i % 17;
    report.filesDeleted = i % 5;
    report.status = i % 13 == 0   ? SyncStatus::partial
                    : i % 31 == 0 ? SyncStatus::failed
                                  : SyncStatus::ok;
    return report;
}

// The records as the view model takes them from QML: the pairing's id and
// the report's map.
QVariantList recordsOf(const std::vector<PairingReport>& reports) {
    QVariantList list;
    list.reserve(static_cast<qsizetype>(reports.size()));
    for (const PairingReport& entry : reports) {
        list.append(
            QVariantMap{{QStringLiteral("pairingId"), QString::fromStdString(entry.pairingId)},
                        {QStringLiteral("report"), state_maps::toMap(entry.report)}});
    }
    return list;
}

constexpr char kActivityView[] = R"(
import QtQuick
import Wendlemark.Harness
import Wendlemark.Screens
ActivityView {
    width: 1080; height: 700
    clock: function () { return Harness.nowMs }
}
)";

// The same rows and bands as plain texts at fixed x.
constexpr char kPlainList[] = R"(
import QtQuick
ListView {
    objectName: "activity-list"
    width: 1080; height: 700
    model: fixtureRows
    delegate: Item {
        required property var modelData
        width: 1080; height: modelData.band ? 30 : 46
        Rectangle { visible: modelData.band; anchors.fill: parent; color: "#ECEDF0" }
        Text { visible: modelData.band; x: 30; anchors.verticalCenter: parent.verticalCenter; text: modelData.heading.toUpperCase() }
        Text { visible: !modelData.band; x: 30; width: 70; clip: true; anchors.verticalCenter: parent.verticalCenter; text: modelData.time }
        Text { visible: !modelData.band; x: 100; width: 300; clip: true; anchors.verticalCenter: parent.verticalCenter; text: modelData.name }
        Text { visible: !modelData.band; x: 400; width: 140; clip: true; anchors.verticalCenter: parent.verticalCenter; text: modelData.statusLabel }
        Text { visible: !modelData.band; x: 540; width: 440; clip: true; anchors.verticalCenter: parent.verticalCenter; text: modelData.counts }
        Text { visible: !modelData.band; x: 980; width: 70; clip: true; horizontalAlignment: Text.AlignRight; anchors.verticalCenter: parent.verticalCenter; text: modelData.took }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: "#E3E4E8" }
    }
}
)";

using Scene = bench::QuickScene;

// Seconds from creating `qml` to its first frame.
double firstFrame(QQmlEngine& engine, const char* qml) {
    Scene scene;
    QEventLoop loop;
    QObject::connect(&scene.window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    bench::loadScene(engine, scene, qml, 1080, 700);
    loop.exec();
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

QObject* listOf(QQuickItem* root) {
    if (root->objectName() == u"activity-list")
        return root;
    auto* list = root->findChild<QObject*>(QStringLiteral("activity-list"));
    if (list == nullptr)
        throw std::runtime_error("no activity-list in the scene");
    return list;
}

// Seconds for kScrollSteps steps down and back up through the list, each to
// its frame.
double scrollPass(Scene& scene) {
    QObject* list = listOf(scene.root.get());
    const double end = std::max(
        0.0, list->property("contentHeight").toDouble() - list->property("height").toDouble());
    QElapsedTimer timer;
    timer.start();
    for (int i = 1; i <= kScrollSteps; ++i) {
        const double half = kScrollSteps / 2.0;
        const double at = i <= half ? end * i / half : end * (kScrollSteps - i) / half;
        bench::frameAfter(scene.window, [&] { list->setProperty("contentY", at); });
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

double scroll(QQmlEngine& engine, const char* qml, int repeats) {
    Scene scene;
    bench::loadScene(engine, scene, qml, 1080, 700);
    bench::frameAfter(scene.window, [] {});
    return bestOf(repeats, [&] { return scrollPass(scene); });
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const int repeats = bench::envInt("WENDLEMARK_BENCH_REPEATS", 5);
    const int reports = bench::envInt("WENDLEMARK_BENCH_ACTIVITY_REPORTS", 10'000);
    int status = 0;
    try {
        UiFixture fixture;
        QQmlEngine engine;
        fixture.install(engine);
        AppState& state = fixture.state();
        AppDatabase& db = state.database();
        for (int i = 0; i < reports; ++i) {
            const SyncReport report = reportFor(i, reports);
            db.insertReport(report.pairingId, report);
        }
        state.activityRevision().refresh();

        // The plain list's rows: the same texts, made once.
        ActivityViewModel model;
        model.setCatalogue(&state.l10n());
        model.setClock(engine.evaluate(QStringLiteral("(function () { return %1 })").arg(kNow)));
        model.setRecords(recordsOf(db.listRecentReports()));
        QVariantList rows;
        for (int i = 0; i < model.rowCount(); ++i)
            rows.push_back(model.row(i));
        engine.rootContext()->setContextProperty(QStringLiteral("fixtureRows"), rows);
        std::printf("activity_view: %d reports, %d records, %d rows\n", reports,
                    model.recordCount(), model.rowCount());

        // Once each before measuring: the components compile on first use.
        firstFrame(engine, kActivityView);
        firstFrame(engine, kPlainList);
        const double oursFirst = bestOf(repeats, [&] { return firstFrame(engine, kActivityView); });
        const double baseFirst = bestOf(repeats, [&] { return firstFrame(engine, kPlainList); });
        bench::report("activity_view.first_frame", oursFirst, baseFirst, 2.0);

        const double oursScroll = scroll(engine, kActivityView, repeats);
        const double baseScroll = scroll(engine, kPlainList, repeats);
        bench::report("activity_view.scroll", oursScroll, baseScroll, 1.5);

        // A new report each time (outside the timings), then the work that
        // follows it: for the shown view, until its rows are rebuilt. The
        // frame that shows the last change is drawn before the next report,
        // so that no timing holds the drawing of the one before.
        Scene scene;
        bench::loadScene(engine, scene, kActivityView, 1080, 700);
        bench::frameAfter(scene.window, [] {});
        auto* viewModel = scene.root->property("model").value<QObject*>();
        if (viewModel == nullptr)
            throw std::runtime_error("the view has no model");
        int next = reports;
        const auto addReport = [&] {
            SyncReport report = reportFor(next, reports);
            report.startedAtMs = kNow + static_cast<std::int64_t>(next - reports + 1) * 1000;
            db.insertReport(report.pairingId, report);
            ++next;
            bench::frameAfter(scene.window, [] {});
        };
        const auto timed = [&](const std::function<void()>& work) {
            double total = 0;
            for (int i = 0; i < kRecomputes; ++i) {
                addReport();
                total += bench::timeIt(work);
            }
            return total;
        };
        std::size_t seen = 0;
        const bench::BestPair recompute = bench::bestOfEach(
            repeats,
            [&] {
                return timed([&] {
                    const int before = viewModel->property("revision").toInt();
                    state.activityRevision().refresh();
                    while (viewModel->property("revision").toInt() == before)
                        QCoreApplication::processEvents();
                });
            },
            [&] { return timed([&] { seen += db.listRecentReports().size(); }); });
        bench::report("activity_view.recompute", recompute.ours, recompute.baseline, 1.5);
        std::printf("activity_view: %zu records read\n", seen);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_activity_view: %s\n", e.what());
        status = 1;
    }
    return status;
}
