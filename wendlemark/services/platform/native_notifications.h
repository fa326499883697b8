// The platform's local-notification service. The host implements it; the
// application reaches it only through SystemNotifierApi.
#pragma once

#include <QFuture>
#include <QString>
#include <functional>

namespace wendlemark {

// What a notification carries besides its title and body, where the
// platform has a use for it.
struct NotificationDetails {
    // The label of the action that a click on the notification invokes.
    QString defaultActionLabel;
};

// Main thread only. Both operations complete on the main thread's event loop.
class NativeNotifications {
public:
    virtual ~NativeNotifications() = default;

    // Connects to the platform's service. From then on a tap on a
    // notification that this object showed is reported with the id it was
    // shown with; taps on any other notification are not. Fails when the
    // service cannot be reached.
    virtual QFuture<void> initialize(std::function<void(int id)> onTapped) = 0;
    // Hands one notification to the platform's service; completes when the
    // service has taken it, fails when it did not.
    virtual QFuture<void> show(int id, const QString& title, const QString& body,
                               const NotificationDetails& details) = 0;
};

}  // namespace wendlemark
