// Typing into the account form: 200 characters typed into the host field
// of a new SFTP account's form, each timed to the frame that shows it,
// beside the same typing into a plain column of the same seven labelled
// fields that no model backs. A guard against pathologies: at most 3 times
// the baseline.
// Offscreen, software rendering; each figure is the best of
// WENDLEMARK_BENCH_REPEATS passes (default 5).
//
//   bench_account_form
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <cstdio>

#include "bench_support.h"
#include "quick_scene.h"
#include "ui/harness/ui_fixture.h"

namespace {

using wendlemark::bench::bestOf;
using wendlemark::bench::envInt;
using wendlemark::bench::report;

constexpr int kCharacters = 200;

constexpr char kAccountForm[] = R"(
import QtQuick
import Wendlemark.Screens
AccountFormSheet {
    width: 470; height: 700
    kind: "sftp"
}
)";

constexpr char kPlainSheet[] = R"(
import QtQuick
import Wendlemark.Kit
Column {
    width: 470; height: 700
    Repeater {
        model: ["Label", "Host", "Port", "Username", "Base path", "Password", "Key passphrase"]
        delegate: LabeledField {
            required property string modelData
            required property int index
            x: 20
            width: 430
            label: modelData
            help: "Help"
            KitTextField { controlKey: index === 1 ? "field-host" : "plain-" + index }
        }
    }
    Rectangle { width: 430; height: 66; x: 20; color: "transparent"; border.width: 1 }
}
)";

using Scene = wendlemark::bench::QuickScene;

// The host field among the scene's items (delegates and loaded items are
// children of their parents' items, not of their objects).
QQuickItem* findField(QQuickItem* item) {
    if (item->objectName() == QLatin1String("field-host"))
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findField(child))
            return found;
    }
    return nullptr;
}

// Seconds for kCharacters keystrokes into the host field, each to its frame.
double typingPass(Scene& scene, QQuickItem* field) {
    field->setProperty("text", QString());
    field->forceActiveFocus();
    double total = 0;
    for (int i = 0; i < kCharacters; ++i) {
        const QChar c = QChar(u'a' + i % 26);
        total += wendlemark::bench::frameAfter(scene.window, [&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A + i % 26, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + i % 26, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(&scene.window, &press);
            QCoreApplication::sendEvent(&scene.window, &release);
        });
    }
    if (field->property("text").toString().size() != kCharacters)
        throw std::runtime_error("the keystrokes did not reach the field");
    return total;
}

double measure(QQmlEngine& engine, const char* qml, int repeats) {
    Scene scene;
    wendlemark::bench::loadScene(engine, scene, qml, 470, 700);
    scene.window.requestActivate();
    wendlemark::bench::frameAfter(scene.window, [] {});
    QQuickItem* field = findField(scene.root.get());
    if (field == nullptr)
        throw std::runtime_error("no host field");
    return bestOf(repeats, [&] { return typingPass(scene, field); });
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const int repeats = envInt("WENDLEMARK_BENCH_REPEATS", 5);
    try {
        wendlemark::UiFixture fixture;
        QQmlEngine engine;
        fixture.install(engine);
        const double ours = measure(engine, kAccountForm, repeats);
        const double baseline = measure(engine, kPlainSheet, repeats);
        report("account_form.type_200_characters", ours, baseline, 3.0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_account_form: %s\n", e.what());
        return 1;
    }
    return 0;
}
