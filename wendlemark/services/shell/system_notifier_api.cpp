/*
 * Numbers each notification and routes a tap on any of them to one shared callback. show replaces
 * that callback and advances the id before the platform is called, so a failed attempt also uses
 * up an id. Exceptions thrown along the way come back as failed futures.
 */
#include "services/shell/system_notifier_api.h"

#include <exception>
#include <utility>

#include "data/failed_future.h"
#include "services/shell/shell_log.h"
#include "util/errors.h"

namespace wendlemark {

SystemNotifierApi::SystemNotifierApi(NativeNotifications& platform,
                                     LocalizationsSource localizations, int lastId)
    : platform_(platform), localizations_(std::move(localizations)), lastId_(lastId) {
    if (!localizations_)
        throw ArgumentError("The notifier needs a message catalogue");
    if (lastId < 0 || lastId >= kIdModulus)
        throw ArgumentError("must be at least 0 and less than 2147483647", "lastId",
                            static_cast<std::int64_t>(lastId));
}

// After 0 comes 1, and after 2147483646 the count wraps to 0. The sum is taken in long long, so
// adding 1 cannot overflow int.
int SystemNotifierApi::nextId(int lastId) {
    return static_cast<int>((static_cast<long long>(lastId) + 1) % kIdModulus);
}

QFuture<void> SystemNotifierApi::setup() {
    try {
        return platform_.initialize([this](int id) { onTapped(id); });
    } catch (...) {
        return failedFuture<void>(std::current_exception());
    }
}

QFuture<void> SystemNotifierApi::show(const QString& title, const QString& body,
                                      std::function<void()> onTap) {
    try {
        onTap_ = std::move(onTap);
        lastId_ = nextId(lastId_);
        const NotificationDetails details{localizations_().openAction()};
        return platform_.show(lastId_, title, body, details);
    } catch (...) {
        return failedFuture<void>(std::current_exception());
    }
}

// The id serves only the log, as callbacks of earlier notifications are not kept.
void SystemNotifierApi::onTapped(int id) {
    qCDebug(lcNotifications) << "Notification" << id << "tapped";
    if (onTap_)
        logFailures(lcNotifications, "Reacting to a tapped notification", onTap_);
}

}  // namespace wendlemark
