// The settings section's switches: 100 toggles of "Close to tray" through
// the desktop view (the switch's action saves the current settings with the
// field changed, and the view shows the stored value again), beside 100
// direct SettingsNotifier::save calls of the same change on the same
// database. A guard against pathologies: at most 3 times the baseline. The
// toggles must re-bind
// the controls, never re-create them: the run fails when any switch or the
// layout is a new object afterwards. Offscreen, software rendering; each
// figure is the best of WENDLEMARK_BENCH_REPEATS rounds (default 5).
//
//   bench_settings_view
#include <QGuiApplication>
#include <QJSValue>
#include <QQmlEngine>
#include <QQuickItem>
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "bench_support.h"
#include "quick_scene.h"
#include "state/app_state.h"
#include "state/settings_notifier.h"
#include "ui/harness/ui_fixture.h"

namespace {

using wendlemark::bench::envInt;
using wendlemark::bench::report;
using wendlemark::bench::timeIt;

constexpr int kToggles = 100;

constexpr char kSettingsView[] = R"(
import QtQuick
import Wendlemark.Screens
SettingsView { width: 1080; height: 700 }
)";

// Depth first through the visual tree (a Repeater's rows have no QObject
// parent to find them by).
QQuickItem* find(QQuickItem* item, const QString& name) {
    if (item->objectName() == name)
        return item;
    for (QQuickItem* below : item->childItems()) {
        if (QQuickItem* found = find(below, name))
            return found;
    }
    return nullptr;
}

QQuickItem* child(QQuickItem& root, const char* name) {
    QQuickItem* item = find(&root, QString::fromLatin1(name));
    if (item == nullptr)
        throw std::runtime_error(std::string("no ") + name + " in the settings view");
    return item;
}

// The controls whose identity must survive the toggles.
std::vector<QObject*> controls(QQuickItem& root) {
    return {child(root, "settings-desktop"),
            child(root, "switch-launchAtLogin"),
            child(root, "switch-notificationsEnabled"),
            child(root, "switch-closeToTray"),
            child(root, "theme-mode"),
            child(root, "app-locale"),
            child(root, "device-name")};
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    const int repeats = envInt("WENDLEMARK_BENCH_REPEATS", 5);
    try {
        wendlemark::UiFixture fixture;
        fixture.completeOnboarding();
        QQmlEngine engine;
        fixture.install(engine);
        wendlemark::bench::QuickScene scene;
        wendlemark::bench::loadScene(engine, scene, kSettingsView, 1080, 700);
        wendlemark::bench::frameAfter(scene.window, [] {});
        QQuickItem& view = *scene.root;
        const std::vector<QObject*> before = controls(view);
        QQuickItem* toggle = child(view, "switch-closeToTray");

        wendlemark::SettingsNotifier& settings = fixture.state().settings();
        auto throughView = [&] {
            return timeIt([&] {
                for (int i = 0; i < kToggles; ++i) {
                    const bool value = toggle->property("value").toBool();
                    QJSValue action = toggle->property("changeAction").value<QJSValue>();
                    const QJSValue done = action.call({QJSValue(!value)});
                    if (done.isError())
                        throw std::runtime_error("the switch's action failed: " +
                                                 done.toString().toStdString());
                    if (toggle->property("value").toBool() == value)
                        throw std::runtime_error("the switch did not follow the stored value");
                }
            });
        };
        auto direct = [&] {
            return timeIt([&] {
                for (int i = 0; i < kToggles; ++i) {
                    const wendlemark::AppSettings current = settings.state();
                    settings.save(current.copyWith({.closeToTray = !current.closeToTray}));
                }
            });
        };
        // Rounds alternate, so that both figures meet the same state of the
        // disk (each save is a committed write).
        double ours = 0;
        double baseline = 0;
        for (int round = 0; round < repeats; ++round) {
            const double viewRound = throughView();
            const double directRound = direct();
            ours = round == 0 ? viewRound : std::min(ours, viewRound);
            baseline = round == 0 ? directRound : std::min(baseline, directRound);
        }
        if (controls(view) != before)
            throw std::runtime_error("a control of the settings view was re-created");
        report("settings_view.toggles_100", ours, baseline, 3.0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_settings_view: %s\n", e.what());
        return 1;
    }
    return 0;
}
