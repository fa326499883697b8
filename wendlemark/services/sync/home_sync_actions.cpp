/*
 * Chains the coordinator, controller and dialog futures of one user action into a single future
 * that the caller gets back at once. In sync and preview a shared promise stands for the whole
 * action: then() passes each step's result to a lambda, which either starts the next step or
 * finishes the promise. A branch that starts no further step must therefore call finish() itself.
 * Errors from a step or a continuation reach the same promise through fail().
 */
#include "services/sync/home_sync_actions.h"

#include <QPromise>
#include <exception>
#include <optional>
#include <utility>
#include <variant>

#include "data/failed_future.h"
#include "services/platform/timer_factory.h"
#include "services/when_finished.h"
#include "util/clock.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

using Done = std::shared_ptr<QPromise<void>>;

// Shared because the lambdas of nested steps each keep a copy. If the last copy goes before
// finish() is called, QPromise cancels the future, so a dropped chain does not leave the caller
// waiting.
Done started() {
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    return done;
}

void fail(const Done& done, std::exception_ptr error) {
    done->setException(std::move(error));
    done->finish();
}

// Continues the action with the result of `step` once it has finished. A
// failed step fails the action; a cancelled one ends it. `next` may throw:
// that fails the action too.
template <typename T, typename Next>
void then(const QFuture<T>& step, QObject* context, Done done, Next&& next) {
    whenFinished(step, context,
                 [done = std::move(done), next = std::forward<Next>(next)](QFuture<T> f) mutable {
                     try {
                         f.waitForFinished();  // rethrows a stored failure
                         // Must come before f.result(), since a future that ended without a result
                         // has none to read.
                         if (endedWithoutResult(f)) {
                             done->finish();
                             return;
                         }
                         if constexpr (std::is_void_v<T>)
                             next();
                         else
                             next(f.result());
                     } catch (...) {
                         fail(done, std::current_exception());
                     }
                 });
}

}  // namespace

HomeSyncActions::HomeSyncActions(HomeSyncActionsDeps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)) {
    if (!deps_.coordinator || !deps_.controller || !deps_.dialogs)
        throw ArgumentError("HomeSyncActions needs a coordinator, a controller lookup and dialogs");
    // Runs after the check above because it dereferences the coordinator.
    if (!deps_.gate)
        deps_.gate = deps_.coordinator->gate();
    if (!deps_.nowMs)
        deps_.nowMs = currentTimeMs;
}

QFuture<void> HomeSyncActions::sync(const ScreenContext& context, const Pairing& pairing) {
    Done done = started();
    QFuture<void> action = done->future();
    try {
        QFuture<SyncAdmissionResult> request =
            deps_.coordinator->syncPairing(pairing.id, SyncTrigger::manual);  // throw
        then(request, this, done, [this, done, context, pairing](SyncAdmissionResult result) {
            if (result != SyncAdmissionResult::completed)
                return done->finish();
            SyncController* controller = deps_.controller(pairing.id);
            // Null for a missing controller as well as for any other status, so the one test below
            // covers both.
            const auto* attention =
                controller ? std::get_if<StatusAttention>(&controller->status()) : nullptr;
            // A request that waited while a setup import or a resolution took
            // hold ran nothing: an attention status then is an older run's.
            if (!attention || deps_.gate->isSuspendedFor(pairing.id) || !context.isMounted())
                return done->finish();
            // Copied before the dialog opens, because attention points into the controller's
            // status, which can change meanwhile. If the plan shown has 40 deletes, approval
            // passes on 40, whatever the status holds by then.
            const std::int64_t deleteCount = attention->plan.deleteCount();
            then(deps_.dialogs->showAttentionDialog(context, attention->plan, pairing.name), this,
                 done, [this, done, pairing, deleteCount](bool approved) {
                     if (!approved)
                         return done->finish();
                     // The screen is not checked again here: once approved, the request goes out
                     // even if the screen has closed.
                     then(deps_.coordinator->syncPairing(pairing.id, SyncTrigger::manual,
                                                         deleteCount),
                          this, done, [done](SyncAdmissionResult) { done->finish(); });
                 });
        });
    } catch (...) {
        // Catches only what is thrown while the first step is being started; then() handles the
        // later ones.
        fail(done, std::current_exception());
    }
    return action;
}

QFuture<void> HomeSyncActions::preview(const ScreenContext& context, const Pairing& pairing) {
    Done done = started();
    QFuture<void> action = done->future();
    try {
        SyncController* controller = deps_.controller(pairing.id);
        if (!controller) {
            done->finish();
            return action;
        }
        then(controller->preview(), this, done,
             [this, done, context, pairing](const std::optional<SyncPlan>& plan) {
                 if (!plan || !context.isMounted())
                     return done->finish();
                 then(deps_.dialogs->showPreviewDialog(context, *plan), this, done,
                      [this, done, context, pairing](std::optional<bool> run) {
                          // Both false and an empty optional differ from true, so a dismissed
                          // sheet ends the action just as a declined one does.
                          if (run != true || !context.isMounted())
                              return done->finish();
                          then(deps_.coordinator->syncPairing(pairing.id, SyncTrigger::manual),
                               this, done, [done](SyncAdmissionResult) { done->finish(); });
                      });
             });
    } catch (...) {
        fail(done, std::current_exception());
    }
    return action;
}

QFuture<void> HomeSyncActions::open(const ScreenContext& context, const Pairing& pairing) {
    try {
        return deps_.dialogs->openPairingDetail(context, pairing);  // throw
    } catch (...) {
        // Turns a direct throw into a failed future. The dialog's own future is returned without a
        // promise in between, so its cancellation reaches the caller as such, whereas then() would
        // complete the action normally.
        return failedFuture<void>(std::current_exception());
    }
}

}  // namespace wendlemark
