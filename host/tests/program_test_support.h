// The real `wendlemark` program as the tests start it: in a throwaway home
// of the test's own (so its support folder, autostart folder and runtime
// folder are the test's), with its log collected.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace wendlemark::testkit {

// A throwaway home: HOME and the XDG folders below one temporary folder.
struct ThrowawayHome {
    QTemporaryDir dir;
    QString path = dir.path();
    QString dataHome = path + QStringLiteral("/.local/share");
    QString configHome = path + QStringLiteral("/.config");
    QString runtimeDir = path + QStringLiteral("/run");
    QString supportDirectory = dataHome + QStringLiteral("/wendlemark");

    ThrowawayHome() {
        QDir().mkpath(runtimeDir);
        QFile::setPermissions(runtimeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // `platform` empty: the display the test runs on.
    QProcessEnvironment environment(const QString& platform) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), path);
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
        env.insert(QStringLiteral("XDG_CACHE_HOME"), path + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
        if (platform.isEmpty())
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        else
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        return env;
    }
};

// One run of the program; killed at the end of the test if still running.
class ProgramRun {
public:
    ProgramRun(const ThrowawayHome& home, const QString& platform)
        : ProgramRun(home.environment(platform), QStringLiteral(WENDLEMARK_PROGRAM), {}) {}
    // The program through a launcher of the test's (`program` runs it).
    ProgramRun(const QProcessEnvironment& environment, const QString& program,
               const QStringList& arguments) {
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        // A group of its own, so that the end of the test takes the
        // launcher's helpers (a bus, a keyring) with it.
        process_.setChildProcessModifier([] { ::setsid(); });
        process_.start(program, arguments);
        EXPECT_TRUE(process_.waitForStarted(10000)) << "the program did not start";
    }
    ~ProgramRun() {
        if (process_.state() != QProcess::NotRunning) {
            ::kill(-pid_t(process_.processId()), SIGKILL);
            process_.waitForFinished(10000);
        }
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // Everything the program logged so far.
    QString log() {
        log_ += QString::fromLocal8Bit(process_.readAllStandardError());
        return log_;
    }
    bool waitForLog(const QString& text, int timeoutMs = 15000) {
        return QTest::qWaitFor(
            [&] {
                process_.waitForReadyRead(10);
                return log().contains(text);
            },
            timeoutMs);
    }
    bool waitForExit(int timeoutMs = 15000) {
        const bool finished =
            process_.state() == QProcess::NotRunning || process_.waitForFinished(timeoutMs);
        log();
        return finished;
    }
    QProcess& process() { return process_; }

private:
    QProcess process_;
    QString log_;
};

}  // namespace wendlemark::testkit
