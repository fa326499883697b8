// The pairing detail page in review mode: 1,000 open conflicts whose files
// (the file and its conflict copy) lie in a folder on disk, shown by the
// review table (a choice per row, each row's file facts read from disk).
// Figures: the first frame (creating the table to the frame that shows
// it), goal at most 2 times, and 60 page-sized scroll steps each to its
// frame, goal at most 1.5 times a plain ListView of the same rows and texts
// (the facts computed up front). Offscreen, software rendering; each figure
// is the best of WENDLEMARK_BENCH_REPEATS passes (default 5).
//
//   bench_detail_review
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
#include <cstdio>
#include <stdexcept>

#include "bench_support.h"
#include "l10n/app_localizations_lookup.h"
#include "quick_scene.h"
#include "state/l10n_cell.h"
#include "ui/format/pairing_detail_texts.h"
#include "ui/kit/kit_setup.h"

namespace {

using wendlemark::bench::bestOf;
using wendlemark::bench::envInt;
using wendlemark::bench::report;

constexpr int kConflicts = 1000;
constexpr int kSteps = 60;

constexpr char kReview[] = R"(
import QtQuick
import Wendlemark.Screens
ConflictReview {
    width: 1080; height: 700
    conflicts: benchRows
    deviceName: "laptop"
    remoteLabel: "Studio NAS"
    localRoot: benchRoot
    readonly property var scrollTarget: listView
}
)";

constexpr char kPlainList[] = R"(
import QtQuick
ListView {
    width: 1080; height: 700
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

struct Figures {
    double firstFrame = 0;
    double scroll = 0;
};

Figures measure(QQmlEngine& engine, const char* qml, int repeats) {
    Figures figures;
    figures.firstFrame = bestOf(repeats, [&] {
        QElapsedTimer timer;
        timer.start();
        Scene scene;
        wendlemark::bench::loadScene(engine, scene, qml, 1080, 700);
        nextFrame(scene.window);
        return static_cast<double>(timer.nsecsElapsed()) / 1e9;
    });
    Scene scene;
    wendlemark::bench::loadScene(engine, scene, qml, 1080, 700);
    nextFrame(scene.window);
    QQuickItem* list = scrollTarget(scene);
    figures.scroll = bestOf(repeats, [&] {
        list->setProperty("contentY", 0);
        nextFrame(scene.window);
        QElapsedTimer timer;
        timer.start();
        double offset = 0;
        for (int i = 0; i < kSteps; ++i) {
            offset += 600;
            list->setProperty("contentY", offset);
            nextFrame(scene.window);
        }
        return static_cast<double>(timer.nsecsElapsed()) / 1e9;
    });
    return figures;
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
        }
        wendlemark::L10nCell l10n(wendlemark::AppLocale::en);
        wendlemark::L10nCell::registerQmlSingleton(&l10n);
        QQmlEngine engine;
        wendlemark::installKit(engine);
        engine.rootContext()->setContextProperty(QStringLiteral("benchRows"), rows);
        engine.rootContext()->setContextProperty(QStringLiteral("benchRoot"), dir.path());
        const Figures ours = measure(engine, kReview, repeats);
        const Figures baseline = measure(engine, kPlainList, repeats);
        report("detail_review.first_frame_1000_conflicts", ours.firstFrame, baseline.firstFrame,
               2.0);
        report("detail_review.scroll_1000_conflicts", ours.scroll, baseline.scroll, 1.5);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_detail_review: %s\n", e.what());
        return 1;
    }
    return 0;
}
