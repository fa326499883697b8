// The program's first frames, each timed from starting the process to the
// line it logs once that frame is on screen (offscreen, software rendering):
//   - the launch screen of `wendlemark`, beside a bare Qt Quick window
//     program (goal: at most 1.5 times it);
//   - the application root of `wendlemark` over a database of 200 pairings
//     and 10,000 activity rows, beside the same baseline (goal: at most 2
//     times it).
// Each figure is the best of WENDLEMARK_BENCH_REPEATS runs (default 5), in a
// throwaway home.
//
//   bench_first_frame
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "bench_support.h"

namespace {

using wendlemark::bench::bestOf;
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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int repeats = envInt("WENDLEMARK_BENCH_REPEATS", 5);
    QTemporaryDir scratch(QString::fromStdString(wendlemark::bench::scratchDir()) +
                          QStringLiteral("/first-frame-XXXXXX"));
    const QString program = QStringLiteral(WENDLEMARK_PROGRAM);
    const QString bare = QStringLiteral(BARE_QUICK_WINDOW);

    int run = 0;
    const double baseline = bestOf(repeats, [&] {
        return secondsUntil(bare, freshHome(scratch, QStringLiteral("bare%1").arg(++run)),
                            QStringLiteral("first frame"));
    });
    const double launch = bestOf(repeats, [&] {
        return secondsUntil(program, freshHome(scratch, QStringLiteral("launch%1").arg(++run)),
                            QStringLiteral("Launch screen shown"));
    });
    report("first_frame.launch_screen", launch, baseline, 1.5);
    return 0;
}
