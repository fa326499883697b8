/*
 * Answers each dialog request at once with a future that has already finished, so the caller's
 * next step never waits for a user, and logs what would have been shown.
 */
#include "services/sync/home_dialogs.h"

#include <QLoggingCategory>

namespace wendlemark {

Q_LOGGING_CATEGORY(lcHome, "wendlemark.home", QtInfoMsg)

QFuture<bool> StandInHomeDialogs::showAttentionDialog(const ScreenContext&, const SyncPlan& plan,
                                                      const std::string&) {
    qCInfo(lcHome) << "no delete confirmation to show; the" << plan.deleteCount()
                   << "deletes stay unapproved";
    return QtFuture::makeReadyFuture(false);
}

QFuture<std::optional<bool>> StandInHomeDialogs::showPreviewDialog(const ScreenContext&,
                                                                   const SyncPlan& plan) {
    // The empty optional means dismissed, as distinct from false for the sheet's other action;
    // HomeSyncActions::preview starts no sync for either.
    qCInfo(lcHome) << "no preview to show for a plan of" << plan.ops().size() << "operations";
    return QtFuture::makeReadyFuture(std::optional<bool>());
}

QFuture<void> StandInHomeDialogs::openPairingDetail(const ScreenContext&, const Pairing&) {
    qCInfo(lcHome) << "no pairing detail page to open";
    return QtFuture::makeReadyFuture();
}

}  // namespace wendlemark
