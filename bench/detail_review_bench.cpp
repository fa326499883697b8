// The pairing detail page in review mode: 1,000 open conflicts whose files
// (the file and its conflict copy) lie in a folder on disk, shown by the
// review table (a choice per row, each row's file facts read from disk).
// Figures: the first frame (creating the table to the frame that shows
// it), goal at most 2 times, and 60 page-sized scroll steps each to its
// frame, goal at most 1.5 times a plain ListView of the same rows and texts
// (the facts computed up front). Offscreen, software rendering; each figure
// is the best of WENDLEMARK_BENCH_REPEATS passes (default 5).
//
// Both sides are timed alike: each scene is compiled once and shown once
// untimed (types, fonts and glyphs warm), the passes alternate between the
// two sides, and each pass starts with the garbage of earlier passes
// collected and their deleted objects gone. The plain list is as tall as the
// review table's list and, like it, builds no rows past its edges, so both
// first frames build the same rows (checked).
//
//   bench_detail_review
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QVariantList>
#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench_support.h"
#include "l10n/app_localizations_lookup.h"
#include "quick_scene.h"
#include "state/l10n_cell.h"
#include "ui/bridge/detail/conflict_row_value.h"
#include "ui/bridge/shared/state_module.h"
#include "ui/format/pairing_detail_texts.h"
#include "ui/kit/kit_setup.h"

namespace {

using wendlemark::bench::envInt;
using wendlemark::bench::report;

constexpr int kConflicts = 1000;
constexpr int kSteps = 60;

constexpr char kReview[] = R"(
import QtQuick
import Wendlemark.Screens
ConflictReview {
    width: 1080; height: 700
    conflicts: benchConflicts
    deviceName: "laptop"
    remoteLabel: "Studio NAS"
    localRoot: benchRoot
    readonly property var scrollTarget: listView
}
)";

constexpr char kPlainList[] = R"(
import QtQuick
ListView {
    width: 1080; height: benchListHeight
    cacheBuffer: 0
    readonly property var scrollTarget: this
    model: benchRows
    delegate: Item {
        required property var modelData
        width: 1080; height: 52
        Text { x: 30; width: 420; clip: true; anchors.verticalCenter: parent.verticalCenter; text: modelData.relPath }
        Text { x: 470; width: 150; clip: true; anchors.verticalCenter: parent.verticalCenter; text: modelData.mine }
        Text { x: 640; width: 150; clip: true; anchors.verticalCenter: parent.verticalCenter; text: modelData.theirs }
        Row {
            x: 840; width: 210; height: parent.height
            Repeater {
                model: ["Mine", "Theirs", "Both"]
                Rectangle {
                    required property var modelData
                    width: 70; height: 52; border.width: 1; border.color: "#E3E4E8"
                    Text { anchors.centerIn: parent; text: modelData }
                }
            }
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: "#E3E4E8" }
    }
}
)";

using Scene = wendlemark::bench::QuickScene;

void nextFrame(QQuickWindow& window) {
    wendlemark::bench::frameAfter(window, [] {});
}

QQuickItem* scrollTarget(Scene& scene) {
    auto* target = scene.root->property("scrollTarget").value<QQuickItem*>();
    if (target == nullptr || !target->property("contentY").isValid())
        throw std::runtime_error("the scene has no list to scroll");
    return target;
}

// The rows a list has built: its delegates, each holding a row's modelData.
int rowsBuilt(QQuickItem* list) {
    const auto* content = list->property("contentItem").value<QQuickItem*>();
    int rows = 0;
    for (const QQuickItem* child : content->childItems())
        rows += child->property("modelData").isValid() ? 1 : 0;
    return rows;
}

// One side of the comparison: its scene compiled once.
class Side {
public:
    Side(QQmlEngine& engine, const char* qml) : engine_(engine), component_(&engine) {
        component_.setData(qml, QUrl(QStringLiteral("qrc:/bench/scene.qml")));
        if (component_.isError())
            throw std::runtime_error(component_.errorString().toStdString());
    }

    // Creates the scene in a window of its own and shows it.
    void show(Scene& scene) {
        auto* item = qobject_cast<QQuickItem*>(component_.create());
        if (item == nullptr)
            throw std::runtime_error(component_.errorString().toStdString());
        scene.root.reset(item);
        item->setParentItem(scene.window.contentItem());
        scene.window.resize(1080, 700);
        scene.window.show();
    }

    // Seconds from creating the scene to its first frame; `rows` gets the
    // rows that frame built.
    double firstFrame(int& rows) {
        settle();
        QElapsedTimer timer;
        timer.start();
        double seconds = 0;
        {
            Scene scene;
            show(scene);
            nextFrame(scene.window);
            seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
            rows = rowsBuilt(scrollTarget(scene));
        }
        return seconds;
    }

    // Seconds for kSteps page-sized steps, each to its frame, in `scene`.
    double scroll(Scene& scene) {
        QQuickItem* list = scrollTarget(scene);
        list->setProperty("contentY", 0);
        nextFrame(scene.window);
        settle();
        QElapsedTimer timer;
        timer.start();
        double offset = 0;
        for (int i = 0; i < kSteps; ++i) {
            offset += 600;
            list->setProperty("contentY", offset);
            nextFrame(scene.window);
        }
        return static_cast<double>(timer.nsecsElapsed()) / 1e9;
    }

private:
    // What earlier passes left behind is not this pass's to pay for.
    void settle() {
        engine_.collectGarbage();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QQmlEngine& engine_;
    QQmlComponent component_;
};

struct Figures {
    double firstFrame = 0;
    double scroll = 0;
};

// Best of `repeats` passes of each side, the sides taking turns to go first.
std::array<Figures, 2> measure(std::array<Side*, 2> sides, int repeats) {
    std::array<Figures, 2> best;
    for (int pass = 0; pass < repeats; ++pass) {
        std::array<int, 2> rows{};
        for (int turn = 0; turn < 2; ++turn) {
            const int side = (pass + turn) % 2;
            const double t = sides[side]->firstFrame(rows[side]);
            if (pass == 0 || t < best[side].firstFrame)
                best[side].firstFrame = t;
        }
        if (rows[0] != rows[1])
            throw std::runtime_error("the first frames built " + std::to_string(rows[0]) + " and " +
                                     std::to_string(rows[1]) + " rows");
    }
    std::array<std::unique_ptr<Scene>, 2> scenes;
    for (int side = 0; side < 2; ++side) {
        scenes[side] = std::make_unique<Scene>();
        sides[side]->show(*scenes[side]);
        nextFrame(scenes[side]->window);
    }
    for (int pass = 0; pass < repeats; ++pass) {
        for (int turn = 0; turn < 2; ++turn) {
            const int side = (pass + turn) % 2;
            const double t = sides[side]->scroll(*scenes[side]);
            if (pass == 0 || t < best[side].scroll)
                best[side].scroll = t;
        }
    }
    return best;
}

void writeFile(const QString& path, int size) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(size, 'x')) != size)
        throw std::runtime_error("cannot write " + path.toStdString());
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    const int repeats = envInt("WENDLEMARK_BENCH_REPEATS", 5);
    try {
        QTemporaryDir dir;
        const auto texts = wendlemark::lookupAppLocalizations("en");
        QVariantList rows;
        QList<wendlemark::ConflictRowValue> conflicts;
        for (int i = 0; i < kConflicts; ++i) {
            const QString folder = QStringLiteral("raw/%1").arg(i / 100);
            QDir(dir.path()).mkpath(folder);
            const QString rel = QStringLiteral("%1/IMG_%2.CR3").arg(folder).arg(1000 + i);
            const QString copy =
                QStringLiteral("%1/IMG_%2 (conflict laptop).CR3").arg(folder).arg(1000 + i);
            writeFile(dir.filePath(rel), 100 + i);
            writeFile(dir.filePath(copy), 200 + i);
            const std::string root = dir.path().toStdString();
            rows.append(QVariantMap{
                {QStringLiteral("id"), static_cast<double>(i + 1)},
                {QStringLiteral("relPath"), rel},
                {QStringLiteral("conflictRelPath"), copy},
                {QStringLiteral("mine"), wendlemark::describeLine(root, copy.toStdString(), texts)},
                {QStringLiteral("theirs"),
                 wendlemark::describeLine(root, rel.toStdString(), texts)}});
            conflicts.append(
                wendlemark::ConflictRowValue({i + 1, rel.toStdString(), copy.toStdString()}));
        }
        wendlemark::L10nCell l10n(wendlemark::AppLocale::en);
        wendlemark::installQmlSingletons(l10n);
        QQmlEngine engine;
        wendlemark::installKit(engine);
        engine.rootContext()->setContextProperty(QStringLiteral("benchRows"), rows);
        engine.rootContext()->setContextProperty(QStringLiteral("benchConflicts"),
                                                 QVariant::fromValue(conflicts));
        engine.rootContext()->setContextProperty(QStringLiteral("benchRoot"), dir.path());
        Side ours(engine, kReview);
        // The plain list takes the review table's list height, read from
        // an untimed first showing (which warms the review table's types).
        {
            Scene scene;
            ours.show(scene);
            nextFrame(scene.window);
            engine.rootContext()->setContextProperty(QStringLiteral("benchListHeight"),
                                                     scrollTarget(scene)->height());
        }
        Side plain(engine, kPlainList);
        {
            Scene scene;
            plain.show(scene);
            nextFrame(scene.window);
        }
        const auto figures = measure({&ours, &plain}, std::max(repeats, 1));
        report("detail_review.first_frame_1000_conflicts", figures[0].firstFrame,
               figures[1].firstFrame, 2.0);
        report("detail_review.scroll_1000_conflicts", figures[0].scroll, figures[1].scroll, 1.5);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_detail_review: %s\n", e.what());
        return 1;
    }
    return 0;
}
