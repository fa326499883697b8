/*
 * Turns the outcome of a background run into a title and body in the current language and hands
 * them to the notifier. The three show methods differ only in the texts they compose; showComposed
 * does the rest, from fetching the catalogue to checking whether to show. start has to come first,
 * because an empty tap callback makes the later calls finish without showing anything.
 */
#include "services/shell/notification_service.h"

#include <exception>
#include <utility>

#include "data/failed_future.h"
#include "l10n/localized_sync_error.h"
#include "services/shell/shell_log.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

struct Notification {
    QString title;
    QString body;
};

}  // namespace

NotificationService::NotificationService(std::unique_ptr<SystemNotifierApi> notifier,
                                         std::function<bool()> notificationsEnabled,
                                         LocalizationsSource localizations)
    : notifier_(std::move(notifier)),
      notificationsEnabled_(std::move(notificationsEnabled)),
      localizations_(std::move(localizations)) {
    // All three are used later without another check, and an empty std::function would throw
    // std::bad_function_call only once it is called.
    if (!notifier_ || !notificationsEnabled_ || !localizations_) {
        throw ArgumentError(
            "The notification service needs a notifier, the enabled setting and a catalogue");
    }
}

NotificationService::~NotificationService() = default;

QFuture<void> NotificationService::start(std::function<void()> onTap) {
    // Kept before the set-up runs, so a failed set-up still leaves later notifications to be
    // attempted.
    onTap_ = std::move(onTap);
    // A missing session bus or notification server must not keep the
    // application from starting; what is shown later fails to its caller.
    const auto logFailure = [](const QString& reason) {
        qCWarning(lcNotifications).noquote() << "Notifications are not available now:" << reason;
    };
    try {
        // The first handler takes standard exceptions; anything else passes it and reaches the
        // second. Either one turns the failure into a normally finished future.
        return notifier_->setup()
            .onFailed([logFailure](const std::exception& e) {
                logFailure(QString::fromStdString(errorText(e)));
            })
            .onFailed([logFailure] { logFailure(QStringLiteral("unknown error")); });
    } catch (const std::exception& e) {
        logFailure(QString::fromStdString(errorText(e)));
    }
    return QtFuture::makeReadyFuture();
}

template <typename Compose>
QFuture<void> NotificationService::showComposed(Compose compose) {
    try {
        // Composed before the check, so a failing catalogue shows up as a failed future even while
        // notifications are off.
        const Notification notification = compose(localizations_());
        if (!onTap_ || !notificationsEnabled_())
            return QtFuture::makeReadyFuture();
        return notifier_->show(notification.title, notification.body, onTap_);
    } catch (...) {
        // What the catalogue, the setting or the notifier throws goes into the future, so it does
        // not escape to the caller as an exception.
        return failedFuture<void>(std::current_exception());
    }
}

QFuture<void> NotificationService::showCompleted(const std::string& pairingName,
                                                 std::int64_t filesTransferred) {
    // Capturing by reference works because showComposed calls the lambda before it returns.
    return showComposed([&](const AppLocalizations& texts) {
        return Notification{
            texts.syncCompletedTitle(),
            texts.syncTransferredFilesBody(fromUtf8(pairingName), filesTransferred)};
    });
}

QFuture<void> NotificationService::showNeedsAttention(const std::string& pairingName) {
    return showComposed([&](const AppLocalizations& texts) {
        return Notification{texts.syncNeedsAttentionTitle(),
                            texts.syncNeedsReviewBody(fromUtf8(pairingName))};
    });
}

QFuture<void> NotificationService::showSyncFailure(const std::string& pairingName,
                                                   const std::string& errorText) {
    return showComposed([&](const AppLocalizations& texts) {
        return Notification{texts.syncFailedTitle(),
                            texts.syncFailureBody(fromUtf8(pairingName),
                                                  localizedSyncError(texts, fromUtf8(errorText)))};
    });
}

}  // namespace wendlemark
