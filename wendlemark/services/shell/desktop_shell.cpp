/*
 * Connects the window, the tray and the notification service to a few reactions that share one
 * flag, quitting_. start registers the callbacks and then shows a first status; later status
 * changes come in through the update calls. Quitting runs through the same close callback as an
 * ordinary close request, and the flag tells the two apart.
 */
#include "services/shell/desktop_shell.h"

#include <exception>
#include <utility>

#include "data/failed_future.h"
#include "services/shell/shell_log.h"
#include "util/errors.h"

namespace wendlemark {

DesktopShell::DesktopShell(Parts parts) : parts_(std::move(parts)) {
    // iconPath and isTemplate are not checked because they have defaults.
    if (!parts_.window || !parts_.tray || !parts_.launchAtStartup || !parts_.onSyncAll ||
        !parts_.closeToTray || !parts_.launchAtLogin || !parts_.localizations ||
        parts_.notifications == nullptr) {
        throw ArgumentError("The desktop shell needs all of its parts");
    }
}

DesktopShell::~DesktopShell() = default;

QFuture<void> DesktopShell::start() {
    QFuture<void> notificationsStarted;
    // A step that throws here skips the steps after it, and the caller gets the exception through
    // the future instead of from the call.
    try {
        // The callbacks hold a bare this, so the shell must still exist whenever one of them
        // fires.
        parts_.window->start([this] { handleClose(); });
        parts_.tray->start(parts_.iconPath, parts_.isTemplate,
                           [this](const QString& key) { handleMenu(key); });
        updateLaunchAtLogin(parts_.launchAtLogin());
        notificationsStarted = parts_.notifications->start([this] { open(); });
    } catch (...) {
        return failedFuture<void>(std::current_exception());
    }
    // Runs only once the notification service has started without failure; an exception from the
    // status update fails the returned future.
    return notificationsStarted.then([this] { updateLocalizedStatus(DesktopStatus::upToDate); });
}

void DesktopShell::updateLocalizedStatus(DesktopStatus status) {
    // Fetched on each call, so a language change shows with the next status.
    const AppLocalizations texts = parts_.localizations();
    switch (status) {
        case DesktopStatus::noPairings:
            return updateStatus(texts.noPairingsStatus());
        case DesktopStatus::syncing:
            return updateStatus(texts.syncingStatus());
        case DesktopStatus::needsAttention:
            return updateStatus(texts.needsAttentionStatus());
        case DesktopStatus::syncFailed:
            return updateStatus(texts.syncFailedTitle());
        case DesktopStatus::upToDate:
            return updateStatus(texts.upToDateStatus());
    }
    // Reached only by a value outside the enumerators, since every case returns.
    throw ArgumentError("Unknown desktop status");
}

void DesktopShell::updateStatus(const QString& statusText) {
    parts_.tray->updateStatus(statusText);
}

void DesktopShell::updateLaunchAtLogin(bool enabled) {
    parts_.launchAtStartup->setup(enabled);
}

void DesktopShell::handleMenu(const QString& key) {
    if (key == QLatin1String(tray_menu_keys::kSyncAll)) {
        logFailures(lcShell, "Sync all", [this] {
            // The surrounding logFailures covers what is thrown before a future exists; the
            // handlers below cover a run that fails later. The first takes standard exceptions,
            // and anything else falls through to the second.
            parts_.onSyncAll()
                .onFailed([](const std::exception& e) {
                    qCWarning(lcShell).noquote()
                        << "Sync all failed:" << QString::fromStdString(errorText(e));
                })
                .onFailed([] { qCWarning(lcShell) << "Sync all failed"; });
        });
    } else if (key == QLatin1String(tray_menu_keys::kOpen)) {
        logFailures(lcShell, "Opening the window", [this] { open(); });
    } else if (key == QLatin1String(tray_menu_keys::kQuit)) {
        // The close request comes back as the close event, which destroys
        // the window because the shell is quitting.
        quitting_ = true;
        // The flag is set before this call, so handleClose sees it even if the close event arrives
        // before close returns.
        logFailures(lcShell, "Quitting", [this] { parts_.window->close(); });
    }
}

void DesktopShell::handleClose() {
    logFailures(lcShell, "Closing the window", [this] {
        // Tested before the setting: with close-to-tray on, quitting would otherwise only hide the
        // window.
        if (quitting_) {
            parts_.window->destroy();
        } else if (parts_.closeToTray() && parts_.tray->isAvailable()) {
            // Schedules and folder watches go on while the window is hidden.
            parts_.window->hide();
        } else {
            // Without a tray nothing would be left to bring the window back.
            parts_.window->destroy();
        }
    });
}

void DesktopShell::open() {
    // Shown before focusing, as a hidden window cannot take the focus.
    parts_.window->show();
    parts_.window->focus();
}

}  // namespace wendlemark
