#pragma once

#include <QFuture>
#include <QString>
#include <functional>
#include <memory>

#include "services/shell/localizations_source.h"
#include "services/shell/sync_notifications.h"
#include "services/shell/system_notifier_api.h"

namespace wendlemark {

// Decides the texts of the notifications of background runs and whether to
// show them: only after `start`, and only while the enabled function answers
// true at the moment of the call. Main thread only.
class NotificationService : public SyncNotifications {
public:
    // `notificationsEnabled` reads the setting at each call; `localizations`
    // gives the catalogue of the current language at each call.
    NotificationService(std::unique_ptr<SystemNotifierApi> notifier,
                        std::function<bool()> notificationsEnabled,
                        LocalizationsSource localizations);
    ~NotificationService() override;

    // Keeps `onTap` (called when a notification is tapped), then sets up the
    // platform's service. Never fails: without a reachable service the
    // failure is logged, and the notifications shown later fail instead.
    QFuture<void> start(std::function<void()> onTap);

    // "Sync completed": "<name> transferred 1 file." / "... transferred <n> files."
    QFuture<void> showCompleted(const std::string& pairingName,
                                std::int64_t filesTransferred) override;
    // "Sync needs attention": "<name> needs your review."
    QFuture<void> showNeedsAttention(const std::string& pairingName) override;
    // "Sync failed": "<name>: <the error's localized text>"
    QFuture<void> showSyncFailure(const std::string& pairingName,
                                  const std::string& errorText) override;

    SystemNotifierApi& notifier() { return *notifier_; }

private:
    template <typename Compose>
    QFuture<void> showComposed(Compose compose);

    std::unique_ptr<SystemNotifierApi> notifier_;
    std::function<bool()> notificationsEnabled_;
    LocalizationsSource localizations_;
    std::function<void()> onTap_;
};

}  // namespace wendlemark
