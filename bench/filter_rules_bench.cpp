// The filter manager over 1,000 rules. First frame: the screen (one
// ListView that is the page's scroll view, with its header, action strip,
// summary and foot note) from creation to its first frame, beside a plain
// ListView of the same rule rows; goal 1.3. (A page that laid all rows out
// in a column would build every row and lose by orders of magnitude.) Toggle: one rule switched off
// through the notifier (the whole list replaced in one transaction and re-read), handed to the
// screen and drawn, beside the sqlite3 CLI running the same delete and 1,000 inserts in one
// transaction on a copy of the database; goal 1.5. Offscreen, software rendering; each figure is
// the best of WENDLEMARK_BENCH_REPEATS runs (default 5).
//
//   bench_filter_rules [sqlite3]
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "data/app_database.h"
#include "quick_scene.h"
#include "state/filter_rules_notifier.h"
#include "ui/bridge/filters/filter_rule_edits.h"
#include "ui/bridge/shared/state_maps.h"
#include "ui/harness/ui_fixture.h"

namespace {

namespace bench = wendlemark::bench;
using wendlemark::FilterRuleRecord;

constexpr int kRules = 1000;
constexpr char kPairing[] = "p-bench";

constexpr char kScreen[] = R"(
import QtQuick
import Wendlemark.Screens
FilterManagerScreen {
    width: 1080; height: 700
    pairingId: "p-bench"
    rules: QtObject {
        objectName: "store"
        property var rules: benchRecords
        function replace(records) { return { ok: true } }
        function reorder(ids) { return { ok: true } }
    }
}
)";

constexpr char kPlainList[] = R"(
import QtQuick
import Wendlemark.State
import Wendlemark.Screens
ListView {
    width: 1080; height: 700
    model: FilterRulesModel { records: benchRecords }
    delegate: FilterRuleDelegate { width: 1080 }
}
)";

std::vector<FilterRuleRecord> makeRules() {
    std::vector<FilterRuleRecord> records;
    for (int i = 0; i < kRules; ++i) {
        records.push_back(FilterRuleRecord{
            .id = "rule-" + std::to_string(i),
            .pairingId = kPairing,
            .position = i,
            .rule = wendlemark::FilterRule(wendlemark::FilterAction::exclude,
                                           "folder-" + std::to_string(i) + "/*.tmp",
                                           wendlemark::FilterTarget::files)});
    }
    return records;
}

QVariantList toList(const std::vector<FilterRuleRecord>& records) {
    QVariantList list;
    for (const FilterRuleRecord& record : records)
        list.push_back(wendlemark::state_maps::toMap(record));
    return list;
}

// Seconds from creating `qml` to the end of its first frame.
double firstFrame(QQmlEngine& engine, const char* qml) {
    bench::QuickScene scene;
    scene.window.resize(1080, 700);
    scene.window.show();
    bench::frameAfter(scene.window, [] {});
    return bench::frameAfter(scene.window, [&] {
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/bench/scene.qml")));
        auto* item = qobject_cast<QQuickItem*>(component.create());
        if (item == nullptr)
            throw std::runtime_error(component.errorString().toStdString());
        scene.root.reset(item);
        item->setParentItem(scene.window.contentItem());
    });
}

std::string sqlText(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c;
        if (c == '\'')
            quoted += '\'';
    }
    return quoted + "'";
}

// The CLI's share: the same delete and inserts in one transaction.
void writeScript(const std::filesystem::path& file, const std::vector<FilterRuleRecord>& records) {
    std::ofstream out(file);
    out << "BEGIN;\nDELETE FROM filter_rules WHERE pairing_id = " << sqlText(kPairing) << ";\n";
    for (const FilterRuleRecord& r : records) {
        out << "INSERT INTO filter_rules (id, pairing_id, position, action, target, pattern, "
               "enabled, min_size_bytes, max_size_bytes, modified_after_ms, modified_before_ms) "
               "VALUES ("
            << sqlText(r.id) << ", " << sqlText(r.pairingId) << ", " << r.position
            << ", 'exclude', 'files', " << sqlText(r.rule.pattern()) << ", "
            << (r.rule.enabled() ? 1 : 0) << ", NULL, NULL, NULL, NULL);\n";
    }
    out << "COMMIT;\n";
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const std::string sqlite3 = argc > 1 && *argv[1] ? argv[1] : "sqlite3";
    const int repeats = bench::envInt("WENDLEMARK_BENCH_REPEATS", 5);
    try {
        wendlemark::UiFixture fixture;
        QQmlEngine engine;
        fixture.install(engine);
        fixture.setMotion(false);
        const std::vector<FilterRuleRecord> rules = makeRules();
        engine.rootContext()->setContextProperty(QStringLiteral("benchRecords"), toList(rules));

        // Warm the component caches of both before timing.
        firstFrame(engine, kScreen);
        firstFrame(engine, kPlainList);
        const double ours = bench::bestOf(repeats, [&] { return firstFrame(engine, kScreen); });
        const double plain = bench::bestOf(repeats, [&] { return firstFrame(engine, kPlainList); });
        bench::report("filter_rules.first_frame_1000_rules", ours, plain, 1.3);

        QTemporaryDir dir(QString::fromStdString(bench::scratchDir() + "/filter-rules-XXXXXX"));
        const std::filesystem::path db = dir.filePath(QStringLiteral("w.db")).toStdString();
        wendlemark::AppDatabase database(wendlemark::sqlite::Database(db.string()));
        database.insertPairing(wendlemark::Pairing{.id = kPairing,
                                                   .name = "Bench",
                                                   .localPath = "/home/user/bench",
                                                   .accountId = "acc",
                                                   .remotePrefix = "bench",
                                                   .direction = "twoWay",
                                                   .scheduleKind = wendlemark::ScheduleKind::manual,
                                                   .intervalMinutes = std::nullopt,
                                                   .paused = false,
                                                   .concurrency = 4});
        wendlemark::FilterRulesNotifier notifier(database, kPairing);
        notifier.replace(rules);

        bench::QuickScene scene;
        bench::loadScene(engine, scene, kScreen, 1080, 700);
        bench::frameAfter(scene.window, [] {});
        QObject* store = scene.root->property("rules").value<QObject*>();
        bool enabled = true;
        const double toggle = bench::bestOf(repeats, [&] {
            enabled = !enabled;
            return bench::frameAfter(scene.window, [&] {
                const auto& shown = notifier.state();
                notifier.replace(wendlemark::filter_rule_edits::replaceAt(
                    shown, kPairing, 1,
                    wendlemark::filter_rule_edits::withEnabled(shown[1].rule, enabled)));
                store->setProperty("rules", toList(notifier.state()));
            });
        });
        const std::filesystem::path script =
            dir.filePath(QStringLiteral("toggle.sql")).toStdString();
        writeScript(script, notifier.state());
        const std::filesystem::path copy = dir.filePath(QStringLiteral("copy.db")).toStdString();
        std::filesystem::copy_file(db, copy);
        const double cli = bench::bestOf(repeats, [&] {
            return bench::timeCommand("'" + sqlite3 + "' '" + copy.string() + "' < '" +
                                      script.string() + "'");
        });
        bench::report("filter_rules.toggle_1000_rules", toggle, cli, 1.5);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_filter_rules: %s\n", e.what());
        return 1;
    }
    return 0;
}
