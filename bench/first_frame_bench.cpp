// The program's first frames, each timed from starting the process to the
// line it logs once that frame is on screen (offscreen, software rendering):
//   - the launch screen of `wendlemark`, beside a bare Qt Quick window
//     program (goal: at most 1.5 times it);
//   - the application root of `wendlemark` over a database of 200 pairings
//     and 10,000 activity rows, beside the same baseline (goal: at most 2.5
//     times it).
// Each figure is the best of WENDLEMARK_BENCH_REPEATS runs (default 5), in a
// throwaway home; the three are timed in turn.
//
//   bench_first_frame
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "data/app_database.h"
#include "data/app_settings.h"

namespace {

using wendlemark::bench::envInt;
using wendlemark::bench::report;

QProcessEnvironment environmentIn(const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=/nonexistent/session-bus"));
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    return env;
}

// Seconds from starting `program` until it logs `line`; the program is then
// killed (what it does afterwards is not measured).
double secondsUntil(const QString& program, const QString& home, const QString& line) {
    QProcess process;
    process.setProcessEnvironment(environmentIn(home));
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    if (!process.waitForStarted(10000))
        throw std::runtime_error("cannot start " + program.toStdString());
    QByteArray log;
    while (!log.contains(line.toUtf8())) {
        if (clock.elapsed() > 30000 || process.state() == QProcess::NotRunning) {
            throw std::runtime_error(program.toStdString() + " did not log \"" +
                                     line.toStdString() + "\":\n" + log.toStdString());
        }
        process.waitForReadyRead(5);
        log += process.readAllStandardError();
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    process.kill();
    process.waitForFinished(10000);
    return seconds;
}

QString freshHome(QTemporaryDir& scratch, const QString& name) {
    const QString home = scratch.path() + u'/' + name;
    QDir().mkpath(home + QStringLiteral("/run"));
    QFile::setPermissions(home + QStringLiteral("/run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return home;
}

constexpr int kPairings = 200;
constexpr int kReports = 10'000;

// An application database of kPairings pairings (manual schedules, their
// local folders under `folders`) on one account and kReports activity rows
// spread over them, the newest an hour ago; the introduction is done, so
// the root opens on the home screen.
void writeLargeDatabase(const QString& file, const QString& folders) {
    using namespace wendlemark;
    AppDatabase db{sqlite::Database(file.toStdString())};
    db.saveSettings(AppSettings{.deviceName = "bench", .onboardingCompleted = true});
    db.insertAccount({"bench", "Home NAS", ProviderKind::webdav, {{"username", "ann"}}});
    for (int i = 0; i < kPairings; ++i) {
        Pairing pairing;
        pairing.id = "p" + std::to_string(i);
        pairing.name = "Pairing " + std::to_string(1000 + i);
        pairing.localPath = (folders + u'/' + QString::fromStdString(pairing.id)).toStdString();
        QDir().mkpath(QString::fromStdString(pairing.localPath));
        pairing.accountId = "bench";
        pairing.remotePrefix = "photos/" + pairing.id;
        pairing.direction = i % 3 == 0 ? "push" : i % 3 == 1 ? "pull" : "twoWay";
        db.insertPairing(pairing);
    }
    // The reports in one transaction, through a second connection.
    sqlite::Database raw(file.toStdString());
    raw.exec("BEGIN");
    auto insert = raw.prepare(
        "INSERT INTO activity (pairing_id, started_at_ms, report_json) VALUES (?, ?, ?)");
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    {
        for (int i = 0; i < kReports; ++i) {
            SyncReport report;
            report.startedAtMs = now - 3'600'000 - static_cast<std::int64_t>(kReports - i) * 60'000;
            report.durationMs = 1200 + i % 3000;
            report.filesTransferred = i % 17;
            report.filesDeleted = i % 5;
            report.status = i % 13 == 0   ? SyncStatus::partial
                            : i % 31 == 0 ? SyncStatus::failed
                                          : SyncStatus::ok;
            insert.reset();
            insert.bind(1, "p" + std::to_string(i % kPairings))
                .bind(2, report.startedAtMs)
                .bind(3, report.toJsonText())
                .run();
        }
    }
    raw.exec("COMMIT");
}

// A fresh home whose application-support folder holds a copy of `database`.
QString homeWith(QTemporaryDir& scratch, const QString& name, const QString& database) {
    const QString home = freshHome(scratch, name);
    const QString support = home + QStringLiteral("/.local/share/wendlemark");
    QDir().mkpath(support);
    if (!QFile::copy(database, support + QStringLiteral("/wendlemark.db")))
        throw std::runtime_error("cannot copy the database into " + support.toStdString());
    return home;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int repeats = envInt("WENDLEMARK_BENCH_REPEATS", 5);
    QTemporaryDir scratch(QString::fromStdString(wendlemark::bench::scratchDir()) +
                          QStringLiteral("/first-frame-XXXXXX"));
    const QString program = QStringLiteral(WENDLEMARK_PROGRAM);
    const QString bare = QStringLiteral(BARE_QUICK_WINDOW);

    const QString database = scratch.path() + QStringLiteral("/large.db");
    writeLargeDatabase(database, scratch.path() + QStringLiteral("/folders"));

    // The three in turn, so that a change in the machine's load during the
    // run reaches each figure alike.
    int run = 0;
    const std::vector<double> best = wendlemark::bench::bestOfEach(
        repeats,
        {[&] {
             return secondsUntil(bare, freshHome(scratch, QStringLiteral("bare%1").arg(++run)),
                                 QStringLiteral("first frame"));
         },
         [&] {
             return secondsUntil(program, freshHome(scratch, QStringLiteral("launch%1").arg(++run)),
                                 QStringLiteral("Launch screen shown"));
         },
         [&] {
             return secondsUntil(program,
                                 homeWith(scratch, QStringLiteral("root%1").arg(++run), database),
                                 QStringLiteral("Application shown"));
         }});
    report("first_frame.launch_screen", best[1], best[0], 1.5);
    report("first_frame.root", best[2], best[0], 2.5);
    return 0;
}
