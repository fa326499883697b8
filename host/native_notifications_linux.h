#pragma once

#include <memory>

#include "services/platform/native_notifications.h"

class QDBusConnection;

namespace wendlemark {

// Notifications on Linux: the freedesktop.org notification service
// (org.freedesktop.Notifications) over D-Bus. Each notification is sent
// with the product name as application, replacing none, and with a
// "default" action, through which the server reports a click on it; the
// body is escaped when the server reads it as markup. The server's ids are
// mapped back to ours, and actions on any other notification (another
// application's) are ignored.
class NativeNotificationsLinux final : public NativeNotifications {
public:
    // Normally the session bus; a bus that is not connected makes every
    // operation fail.
    explicit NativeNotificationsLinux(const QDBusConnection& bus);
    ~NativeNotificationsLinux() override;
    NativeNotificationsLinux(const NativeNotificationsLinux&) = delete;
    NativeNotificationsLinux& operator=(const NativeNotificationsLinux&) = delete;

    QFuture<void> initialize(std::function<void(int id)> onTapped) override;
    QFuture<void> show(int id, const QString& title, const QString& body,
                       const NotificationDetails& details) override;

    // `&`, `<` and `>` as entities, as the notification markup wants them.
    static QString escapeMarkup(const QString& text);

private:
    class Receiver;
    std::unique_ptr<Receiver> receiver_;
};

}  // namespace wendlemark
