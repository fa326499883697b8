/*
 * Shows desktop notifications through the notification server on D-Bus and reports taps on them.
 * `initialize` stores the tap handler, subscribes to the server's signals and asks for its
 * capabilities; without it, taps go unheard. `show` sends one notification, asking for the
 * capabilities first if they are still unknown. The calls do not block: their futures settle from
 * the replies on the event loop. The receiver holds the shared state, above all the map from the
 * server's ids to the caller's, filled from replies and read on taps.
 */
#include "native_notifications_linux.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QObject>
#include <QPromise>
#include <QStringList>
#include <QVariantMap>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "data/failed_future.h"
#include "services/shell/product_name.h"
#include "services/shell/shell_log.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The action key that the notification specification reserves for a click on the notification
// itself.
const QString kDefaultAction = QStringLiteral("default");
const QString kBodyMarkupCapability = QStringLiteral("body-markup");
// A server that hangs must not hold start-up for D-Bus's own 25 seconds.
constexpr int kCapabilitiesTimeoutMs = 5000;
constexpr int kNotifyTimeoutMs = 10000;
// Servers report closed notifications; this bounds the map for one that
// does not.
constexpr std::size_t kMaxTrackedNotifications = 256;

// Joins the parts as "what: name: message", so a failed call reads like "Notify:
// org.freedesktop.DBus.Error.NoReply: …".
std::exception_ptr dbusFailure(const QString& what, const QString& name, const QString& message) {
    return std::make_exception_ptr(Exception(
        (what + QStringLiteral(": ") + name + QStringLiteral(": ") + message).toStdString()));
}

// Sends the call and settles the future from its reply, on the calling
// thread's event loop.
QFuture<QDBusMessage> callAsync(const QDBusConnection& bus, const QDBusMessage& call, int timeoutMs,
                                QObject* context) {
    auto promise = std::make_shared<QPromise<QDBusMessage>>();
    QFuture<QDBusMessage> future = promise->future();
    promise->start();
    // The watcher is a child of `context`. If that is destroyed before the reply, the promise goes
    // with the connection, the future ends cancelled, and continuations that use the receiver do
    // not run.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, timeoutMs), context);
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, context,
        [promise, method = call.member()](QDBusPendingCallWatcher* finished) {
            // Deferred, as the watcher is still emitting its own signal here.
            finished->deleteLater();
            const QDBusMessage reply = finished->reply();
            // A timeout arrives here too, as an error reply made by D-Bus itself.
            if (reply.type() == QDBusMessage::ErrorMessage) {
                promise->setException(dbusFailure(method, reply.errorName(), reply.errorMessage()));
            } else {
                promise->addResult(reply);
            }
            promise->finish();
        });
    return future;
}

}  // namespace

// Holds the connection and receives the server's signals (QtDBus delivers
// signals to slots only).
class NativeNotificationsLinux::Receiver : public QObject {
    Q_OBJECT

public:
    explicit Receiver(const QDBusConnection& connection) : bus(connection) {}

    QFuture<void> fetchCapabilities() {
        const QDBusMessage call =
            QDBusMessage::createMethodCall(kService, kPath, kInterface, "GetCapabilities");
        // A failed call skips this continuation, so `bodyMarkup` stays unknown and the next `show`
        // asks again. A reply without a list gives an empty one, which counts as known: no markup.
        return callAsync(bus, call, kCapabilitiesTimeoutMs, this).then([this](QDBusMessage reply) {
            const QStringList capabilities = reply.arguments().value(0).toStringList();
            bodyMarkup = capabilities.contains(kBodyMarkupCapability);
            qCDebug(lcNotifications) << "Notification server capabilities:" << capabilities;
        });
    }

    QFuture<void> notify(int id, const QString& title, const QString& body,
                         const NotificationDetails& details) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
        // The order and types must match the signature of Notify: 0u replaces no earlier
        // notification, the empty string names no icon, and -1 leaves the expiry to the server.
        // The body is escaped only for a server that parses markup; another would display the
        // entities literally.
        call << QString::fromUtf8(kProductName) << 0u << QString() << title
             << (bodyMarkup.value_or(false) ? escapeMarkup(body) : body)
             << QStringList{kDefaultAction, details.defaultActionLabel} << QVariantMap() << -1;
        return callAsync(bus, call, kNotifyTimeoutMs, this).then([this, id](QDBusMessage reply) {
            const uint serverId = reply.arguments().value(0).toUInt();
            // The map is ordered by server id, so the first entry is the oldest while the server
            // counts upwards. With ids 1 to 256 tracked, 257 drops 1, and a later tap on 1 is
            // ignored.
            if (shown.size() >= kMaxTrackedNotifications)
                shown.erase(shown.begin());
            shown[serverId] = id;
            qCDebug(lcNotifications) << "Notification" << id << "shown as" << serverId;
        });
    }

    QDBusConnection bus;
    std::function<void(int)> onTapped;
    bool listening = false;
    // Unknown until the server has told its capabilities.
    std::optional<bool> bodyMarkup;
    // The server's id of each notification shown, to ours.
    std::map<uint, int> shown;

public slots:
    void actionInvoked(uint serverId, const QString& actionKey) {
        const auto it = shown.find(serverId);
        // The server's signals may concern other programs' notifications; an id that is not in the
        // map is ignored.
        if (it == shown.end() || actionKey != kDefaultAction || !onTapped)
            return;
        const int id = it->second;
        logFailures(lcNotifications, "Handling a tapped notification", [&] { onTapped(id); });
    }

    void notificationClosed(uint serverId, uint /*reason*/) { shown.erase(serverId); }
};

NativeNotificationsLinux::NativeNotificationsLinux(const QDBusConnection& bus)
    : receiver_(std::make_unique<Receiver>(bus)) {}

NativeNotificationsLinux::~NativeNotificationsLinux() = default;

QString NativeNotificationsLinux::escapeMarkup(const QString& text) {
    QString escaped = text;
    // The ampersand goes first, or it would escape the entities added below: "a < b" would become
    // "a &amp;lt; b" instead of "a &lt; b".
    escaped.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    escaped.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    escaped.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return escaped;
}

QFuture<void> NativeNotificationsLinux::initialize(std::function<void(int id)> onTapped) {
    Receiver& r = *receiver_;
    r.onTapped = std::move(onTapped);
    if (!r.bus.isConnected()) {
        return failedFuture<void>(dbusFailure(QStringLiteral("No D-Bus session bus"),
                                              r.bus.lastError().name(),
                                              r.bus.lastError().message()));
    }
    // A repeated call replaces the handler and asks for the capabilities again, but does not
    // subscribe twice, which could deliver a tap more than once.
    if (!r.listening) {
        r.listening =
            r.bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), &r,
                          SLOT(actionInvoked(uint, QString))) &&
            r.bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), &r,
                          SLOT(notificationClosed(uint, uint)));
        if (!r.listening) {
            return failedFuture<void>(dbusFailure(QStringLiteral("Listening to notifications"),
                                                  r.bus.lastError().name(),
                                                  r.bus.lastError().message()));
        }
    }
    return r.fetchCapabilities();
}

QFuture<void> NativeNotificationsLinux::show(int id, const QString& title, const QString& body,
                                             const NotificationDetails& details) {
    Receiver& r = *receiver_;
    if (!r.bus.isConnected()) {
        return failedFuture<void>(dbusFailure(QStringLiteral("No D-Bus session bus"),
                                              r.bus.lastError().name(),
                                              r.bus.lastError().message()));
    }
    // Whether to escape the body is known only once the server has answered;
    // one that was missing at start-up is asked now.
    QFuture<void> ready = r.bodyMarkup ? QtFuture::makeReadyFuture() : r.fetchCapabilities();
    // `notify` returns a future itself, so `unwrap` flattens the two: the caller's future finishes
    // only once Notify is answered. If asking for the capabilities failed, nothing is sent and
    // that failure reaches the caller.
    return ready.then([&r, id, title, body, details] { return r.notify(id, title, body, details); })
        .unwrap();
}

}  // namespace wendlemark

#include "native_notifications_linux.moc"
