// A desktop portal's settings for the tests, started on a private bus with
//   dbus-run-session -- wendlemark_test_portal_settings [NAMESPACE KEY VALUE]...
// It owns org.freedesktop.portal.Desktop and serves, on
// /org/freedesktop/portal/desktop, the interface
// org.freedesktop.portal.Settings as a portal does:
//   Read(s namespace, s key) -> v   the value in a variant in the variant;
//                                   org.freedesktop.portal.Error.NotFound
//                                   for a setting it does not hold
//   SettingChanged(s namespace, s key, v value)
// and answers the test on /test (interface org.wendlemark.test.PortalSettings):
//   Set(s namespace, s key, v value)   holds the value and emits SettingChanged
// The settings it starts with come from the command line, each VALUE read as
// a boolean ("true", "false"), else an unsigned number, else a text. Once on
// the bus it prints "ready <bus address>" on its standard output; it ends
// when its standard input closes (when the test ends, also by a crash).
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMap>
#include <QObject>
#include <QSocketNotifier>
#include <QStringList>
#include <cstdio>

namespace {

constexpr char kServiceName[] = "org.freedesktop.portal.Desktop";

class Settings : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    void set(const QString& nameSpace, const QString& key, const QVariant& value) {
        values_[qMakePair(nameSpace, key)] = value;
        emit SettingChanged(nameSpace, key, QDBusVariant(value));
    }
    void hold(const QString& nameSpace, const QString& key, const QVariant& value) {
        values_[qMakePair(nameSpace, key)] = value;
    }

public slots:
    QDBusVariant Read(const QString& nameSpace, const QString& key) {
        const auto found = values_.constFind(qMakePair(nameSpace, key));
        if (found == values_.constEnd()) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("Requested setting not found"));
            return {};
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(*found)));
    }

signals:
    void SettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    QMap<QPair<QString, QString>, QVariant> values_;
};

class Control : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.wendlemark.test.PortalSettings")

public:
    explicit Control(Settings& settings) : settings_(settings) {}

public slots:
    void Set(const QString& nameSpace, const QString& key, const QDBusVariant& value) {
        settings_.set(nameSpace, key, value.variant());
    }

private:
    Settings& settings_;
};

QVariant valueOf(const QString& text) {
    if (text == QLatin1String("true") || text == QLatin1String("false"))
        return text == QLatin1String("true");
    bool number = false;
    const uint value = text.toUInt(&number);
    return number ? QVariant(value) : QVariant(text);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "no session bus: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    Settings settings;
    for (qsizetype i = 1; i + 2 < args.size(); i += 3)
        settings.hold(args[i], args[i + 1], valueOf(args[i + 2]));
    Control control(settings);
    bus.registerObject(QStringLiteral("/test"), &control, QDBusConnection::ExportAllSlots);
    bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &settings,
                       QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
    if (!bus.registerService(QString::fromLatin1(kServiceName))) {
        std::fprintf(stderr, "cannot own %s: %s\n", kServiceName,
                     qPrintable(bus.lastError().message()));
        return 1;
    }

    QSocketNotifier stdinClosed(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&stdinClosed, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });

    std::printf("ready %s\n", qgetenv("DBUS_SESSION_BUS_ADDRESS").constData());
    std::fflush(stdout);
    return app.exec();
}

#include "test_portal_settings.moc"
