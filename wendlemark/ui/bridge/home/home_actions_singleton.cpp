/*
 * Starts a pairing's sync, preview or detail action on the state, and turns questions put to the
 * screen into futures. The starting calls go through run, which finds the pairing by id and logs a
 * later failure. A question opens a ticket in pending_, is sent out as a signal with that number,
 * and its future finishes when answer is called with it. The context's destruction or this
 * object's own end settles an open ticket as dismissed.
 */
#include "ui/bridge/home/home_actions_singleton.h"

#include <QLoggingCategory>
#include <QMetaMethod>
#include <QPromise>
#include <QQuickItem>
#include <algorithm>
#include <memory>
#include <utility>

#include "services/async_steps.h"
#include "state/app_state.h"
#include "state/filter_rules_notifier.h"
#include "state/pairing_detail_cell.h"
#include "ui/bridge/shared/actions_log.h"
#include "ui/bridge/shared/js_callback.h"
#include "ui/bridge/shared/state_maps.h"
#include "ui/bridge/shared/stored_pairing_objects.h"
#include "util/errors.h"

namespace wendlemark {

namespace maps = state_maps;
namespace steps = async_steps;

HomeActionsSingleton::HomeActionsSingleton(QObject* parent) : QObject(parent) {}

// pending_ is emptied before the first settle, so a call back into answer finds no ticket and
// can't disturb this loop. The invalid value reads as false for attention, as no choice for a
// preview and as closed for a detail page.
HomeActionsSingleton::~HomeActionsSingleton() {
    // The core's waits end as dismissed.
    std::map<int, Pending> pending = std::exchange(pending_, {});
    for (auto& [ticket, entry] : pending) {
        disconnect(entry.contextGone);
        entry.settle(QVariant());
    }
}

// The pairing is looked up by id at the moment of the call, so the action gets the stored state
// rather than what the screen last showed. A missing state or unknown id throws before there is a
// future, and so never reaches logFailure.
void HomeActionsSingleton::run(Action action, QObject* context, const QString& pairingId,
                               const QJSValue& callback) {
    answerAsync(this, callback, "The action was cancelled", [&]() -> QFuture<void> {
        if (state_ == nullptr)
            throw StateError("The home actions have no state");
        const Pairing* pairing = state_->pairings().find(pairingId.toStdString());
        if (pairing == nullptr)
            throw StateError("No element");
        QFuture<void> done = (state_->homeSyncActions().*action)(ScreenContext(context), *pairing);
        logFailure(done);
        return done;
    });
}

// Watches the future alongside the callback, so that a failure reaches the log whatever the
// callback does with it. Cancellation is a normal end and is passed over; its handler must stand
// before the general one.
void HomeActionsSingleton::logFailure(const QFuture<void>& done) {
    whenFinished(done, this, [](QFuture<void> finished) {
        try {
            resultOrCancelled(finished);
        } catch (const CancelledError&) {
        } catch (...) {
            qCWarning(lcActions).noquote()
                << "A home action failed:"
                << QString::fromStdString(errorText(std::current_exception()));
        }
    });
}

void HomeActionsSingleton::sync(QObject* context, const QString& pairingId,
                                const QJSValue& callback) {
    run(&HomeSyncActions::sync, context, pairingId, callback);
}

void HomeActionsSingleton::preview(QObject* context, const QString& pairingId,
                                   const QJSValue& callback) {
    run(&HomeSyncActions::preview, context, pairingId, callback);
}

void HomeActionsSingleton::open(QObject* context, const QString& pairingId,
                                const QJSValue& callback) {
    run(&HomeSyncActions::open, context, pairingId, callback);
}

// Registers a question and returns its number, or settles it at once and returns 0 when there is
// no screen to ask on. Callers must not emit their signal on 0, since that question is already
// answered. A context that is not a QQuickItem is checked for null only.
int HomeActionsSingleton::openTicket(QObject* context,
                                     std::function<void(const QVariant&)> settle) {
    // Still shown: alive, and (for an item) visible in a window.
    const auto* item = qobject_cast<QQuickItem*>(context);
    if (context == nullptr ||
        (item != nullptr && (!item->isVisible() || item->window() == nullptr))) {
        settle(QVariant());
        return 0;
    }
    const int ticket = nextTicket_++;
    Pending entry{std::move(settle), {}};
    // Keeps a future from waiting forever on a screen that was destroyed. The connection is stored
    // with the ticket so that answer can cut it.
    entry.contextGone = connect(context, &QObject::destroyed, this, [this, ticket] {
        // The screen went away unanswered: dismissed.
        answer(ticket, QVariant());
    });
    pending_.emplace(ticket, std::move(entry));
    return ticket;
}

// The entry leaves pending_ before settle runs, so each ticket is settled at most once: a second
// answer to the same number, even from within settle, finds nothing and returns false.
bool HomeActionsSingleton::answer(int ticket, const QVariant& value) {
    const auto it = pending_.find(ticket);
    if (it == pending_.end())
        return false;
    Pending entry = std::move(it->second);
    pending_.erase(it);
    disconnect(entry.contextGone);
    entry.settle(value);
    return true;
}

QFuture<bool> HomeActionsSingleton::showAttentionDialog(const ScreenContext& context,
                                                        const SyncPlan& plan,
                                                        const std::string& pairingName) {
    if (!isSignalConnected(QMetaMethod::fromSignal(&HomeActionsSingleton::attentionRequested)))
        return StandInHomeDialogs().showAttentionDialog(context, plan, pairingName);
    auto promise = steps::startPromise<bool>();
    const int ticket = openTicket(context.item(), [promise](const QVariant& value) {
        // Only a real bool of true agrees. A dismissal, a number such as 1 or a string gives
        // false.
        steps::succeed(promise, value.typeId() == QMetaType::Bool && value.toBool());
    });
    // The ticket is already registered here, so a handler may answer from within the signal; the
    // future returned below is then finished from the start.
    if (ticket != 0)
        emit attentionRequested(ticket, SyncPlanValue(plan), maps::text(pairingName),
                                context.item());
    return promise->future();
}

// Keeps three outcomes apart: true, false, and an empty optional when the dialog was dismissed or
// the answer was not a bool.
QFuture<std::optional<bool>> HomeActionsSingleton::showPreviewDialog(const ScreenContext& context,
                                                                     const SyncPlan& plan) {
    if (!isSignalConnected(QMetaMethod::fromSignal(&HomeActionsSingleton::previewRequested)))
        return StandInHomeDialogs().showPreviewDialog(context, plan);
    auto promise = steps::startPromise<std::optional<bool>>();
    const int ticket = openTicket(context.item(), [promise](const QVariant& value) {
        steps::succeed(promise, value.typeId() == QMetaType::Bool
                                    ? std::optional<bool>(value.toBool())
                                    : std::optional<bool>());
    });
    if (ticket != 0)
        emit previewRequested(ticket, SyncPlanValue(plan), context.item());
    return promise->future();
}

// There is nothing to decide here, so any answer finishes the future and its value is ignored.
QFuture<void> HomeActionsSingleton::openPairingDetail(const ScreenContext& context,
                                                      const Pairing& pairing) {
    if (!isSignalConnected(QMetaMethod::fromSignal(&HomeActionsSingleton::detailRequested)))
        return StandInHomeDialogs().openPairingDetail(context, pairing);
    auto promise = steps::startPromise<void>();
    const int ticket =
        openTicket(context.item(), [promise](const QVariant&) { steps::succeed(promise); });
    if (ticket != 0)
        emit detailRequested(ticket, PairingValue(pairing), context.item());
    return promise->future();
}

}  // namespace wendlemark
