// A notification server for the tests, started on a private bus with
//   dbus-run-session -- wendlemark_test_notification_server [--markup] [--absent]
// It owns org.freedesktop.Notifications (unless --absent), announces the
// capabilities "body" and "actions" (and "body-markup" with --markup),
// records every Notify call, and answers the test on the object /test
// (interface org.wendlemark.test.NotificationServer):
//   Calls() -> s           the recorded calls, one JSON object per call, as a JSON array
//   InvokeAction(u id, s key)  emits ActionInvoked(id, key), as a click would
// Once on the bus it prints "ready <bus address>" on its standard output; it
// ends when its standard input closes (when the test ends, also by a crash).
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QSocketNotifier>
#include <QStringList>
#include <QVariantMap>
#include <cstdio>

namespace {

constexpr char kServiceName[] = "org.freedesktop.Notifications";

class Notifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    explicit Notifications(bool markup) : markup_(markup) {}

    QJsonArray calls;

public slots:
    QStringList GetCapabilities() {
        QStringList capabilities{QStringLiteral("body"), QStringLiteral("actions")};
        if (markup_)
            capabilities << QStringLiteral("body-markup");
        return capabilities;
    }

    uint Notify(const QString& appName, uint replacesId, const QString& appIcon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int expireTimeout) {
        // Far from the client's own numbering, so that a mix-up shows.
        const uint id = nextId_++;
        calls.append(QJsonObject{
            {QStringLiteral("id"), qint64(id)},
            {QStringLiteral("appName"), appName},
            {QStringLiteral("replacesId"), qint64(replacesId)},
            {QStringLiteral("appIcon"), appIcon},
            {QStringLiteral("summary"), summary},
            {QStringLiteral("body"), body},
            {QStringLiteral("actions"), QJsonArray::fromStringList(actions)},
            {QStringLiteral("hints"), qint64(hints.size())},
            {QStringLiteral("expireTimeout"), expireTimeout},
        });
        return id;
    }

    void CloseNotification(uint id) { emit NotificationClosed(id, 3); }

    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
        vendor = QStringLiteral("wendlemark-tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("test-notification-server");
    }

signals:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    bool markup_;
    uint nextId_ = 7001;
};

class Control : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.wendlemark.test.NotificationServer")

public:
    explicit Control(Notifications& notifications) : notifications_(notifications) {}

public slots:
    QString Calls() {
        return QString::fromUtf8(
            QJsonDocument(notifications_.calls).toJson(QJsonDocument::Compact));
    }
    void InvokeAction(uint id, const QString& key) { emit notifications_.ActionInvoked(id, key); }

private:
    Notifications& notifications_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool markup = args.contains(QStringLiteral("--markup"));
    const bool absent = args.contains(QStringLiteral("--absent"));

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "no session bus: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    Notifications notifications(markup);
    Control control(notifications);
    bus.registerObject(QStringLiteral("/test"), &control, QDBusConnection::ExportAllSlots);
    if (!absent) {
        bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &notifications,
                           QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
        if (!bus.registerService(QString::fromLatin1(kServiceName))) {
            std::fprintf(stderr, "cannot own %s: %s\n", kServiceName,
                         qPrintable(bus.lastError().message()));
            return 1;
        }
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

#include "test_notification_server.moc"
