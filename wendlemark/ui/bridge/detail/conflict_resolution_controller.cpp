/*
 * Runs conflict resolutions for one page and reports their progress through flags, snacks and the
 * changed signal. The QML entry points turn names and numbers into typed values, drop what can't
 * be acted on, and hand over to resolveOne or applyChoices. Both mark their state first, start
 * resolvePairingConflicts, and undo the mark in a continuation that runs in the context of the
 * application's state. That continuation reaches the controller through a QPointer, since the page
 * may be gone by then. The review choices and the single-card ids are separate state: resolving a
 * card leaves the choices untouched.
 */
#include "ui/bridge/detail/conflict_resolution_controller.h"

#include <QPointer>
#include <QPromise>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "l10n/localized_sync_error.h"
#include "services/async_steps.h"
#include "services/sync/provider_workers.h"
#include "services/sync/short_error_text.h"
#include "services/when_finished.h"
#include "state/activity_revision_notifier.h"
#include "state/app_state.h"
#include "state/conflicts_notifier.h"
#include "state/missing_credentials.h"
#include "state/state_log.h"
#include "util/errors.h"

namespace wendlemark {

namespace {

// A snack's error text is the first line of the failure, as the sync
// controller keeps a run's failure.
constexpr std::size_t kSnackErrorUnits = 200;

// QML numbers are doubles, which hold whole ids exactly up to 2^53. A value that doesn't convert
// gives 0.
std::int64_t idFrom(const QVariant& id) {
    return static_cast<std::int64_t>(id.toDouble());
}

// Empty for a name that is no resolution; the callers then do nothing.
std::optional<ConflictResolution> resolutionFrom(const QString& name) {
    return conflictResolutionFromName(name.toStdString());
}

std::shared_ptr<QPromise<void>> startedVoid() {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    return promise;
}

}  // namespace

ConflictResolutionController::ConflictResolutionController(AppState& state, std::string pairingId,
                                                           std::string localRoot, QObject* parent)
    : QObject(parent),
      state_(state),
      pairingId_(std::move(pairingId)),
      localRoot_(std::move(localRoot)) {}

// Chains two asynchronous steps onto one promise. Ids and paths are captured by value, because the
// caller's references may be gone when a step runs.
QFuture<ConflictResolutionResult> resolvePairingConflicts(
    AppState& state, const std::string& pairingId, const std::string& localRoot,
    std::map<std::int64_t, ConflictResolution> choices, std::vector<ConflictRow> rows) {
    using namespace async_steps;
    auto promise = startPromise<ConflictResolutionResult>();
    AppState* app = &state;
    guarded(promise, [&] {
        // The step is mutable so that the captured choices and rows can be moved into the request
        // instead of copied.
        then(app->remoteSpecForPairing(pairingId), app, promise,
             [app, promise, pairingId, localRoot, choices = std::move(choices),
              rows = std::move(rows)](std::optional<ProviderSpec> spec) mutable {
                 // Thrown before a request exists, so no file or record has been touched yet.
                 if (!spec)
                     throw MissingCredentials();
                 ConflictResolutionRequest request{pairingId,       std::move(*spec),
                                                   localRoot,       std::move(choices),
                                                   std::move(rows), app->indexDbPath()};
                 then(app->providerWorkers().runConflictResolution(std::move(request)), app,
                      promise, [app, promise, pairingId](ConflictResolutionResult result) {
                          // Marks and note together or not at all; one time for all.
                          app->database().recordResolvedConflicts(pairingId, result.resolved,
                                                                  app->nowMs());
                          // The reloads follow the recording because they read what it wrote. The
                          // promise succeeds last, so whoever waits on it finds the counts already
                          // renewed.
                          app->conflicts().reload();
                          app->activityRevision().refresh();
                          succeed(promise, std::move(result));
                      });
             });
    });
    return promise->future();
}

// Rethrowing is how the type behind the exception_ptr is told apart: missing credentials have a
// text of their own, anything else falls through to the general path below.
void ConflictResolutionController::reportFailure(const std::exception_ptr& error) {
    const AppLocalizations texts = state_.l10n().catalogue();
    try {
        std::rethrow_exception(error);
    } catch (const MissingCredentials&) {
        emit snackRequested(texts.accountCredentialsMissing());
        return;
    } catch (...) {
    }
    // The log gets the whole text, the snack only the shortened one.
    const std::string text = errorText(error);
    qCWarning(lcState).noquote() << "conflict resolution failed:" << QString::fromStdString(text);
    emit snackRequested(
        localizedSyncError(texts, QString::fromStdString(shortErrorText(text, kSnackErrorUnits))));
}

// Does not check whether the row is already being resolved; resolve() does that for QML.
QFuture<void> ConflictResolutionController::resolveOne(const ConflictRow& row,
                                                       ConflictResolution resolution) {
    auto done = startedVoid();
    // Marked before the work starts, so that a second tap on the same card is already turned away.
    resolving_.insert(row.id);
    emit changed();
    QPointer<ConflictResolutionController> self(this);
    // The context is the state, not this object: the continuation still runs after the page
    // closes, and then finds self null. The id is copied because row is only a reference.
    whenFinished(
        resolvePairingConflicts(state_, pairingId_, localRoot_, {{row.id, resolution}}, {row}),
        &state_, [self, done, id = row.id](QFuture<ConflictResolutionResult> future) {
            std::exception_ptr failure;
            std::optional<std::string> rowFailure;
            try {
                const ConflictResolutionResult result = resultOrCancelled(future);
                // One row was sent, so the first failure is this row's. It arrives as part of a
                // successful result, unlike an exception, which means the resolution as a whole
                // failed.
                if (!result.failures.empty())
                    rowFailure = result.failures.front().second;
            } catch (...) {
                // Kept for later, so that the reporting below runs outside the handler and shares
                // the self check.
                failure = std::current_exception();
            }
            if (self) {
                if (failure) {
                    self->reportFailure(failure);
                } else if (rowFailure) {
                    emit self->snackRequested(localizedSyncError(
                        self->state_.l10n().catalogue(), QString::fromStdString(*rowFailure)));
                }
                // Released after success and failure alike; otherwise the card would stay busy and
                // resolve() would refuse it from then on.
                self->resolving_.erase(id);
                emit self->changed();
            }
            // Outside the self check, so that a waiting caller is released even when the
            // controller is gone.
            done->finish();
        });
    return done->future();
}

// Does not look at applying_ itself; apply() keeps a second application from starting.
QFuture<void> ConflictResolutionController::applyChoices(const std::vector<ConflictRow>& open) {
    auto done = startedVoid();
    applying_ = true;
    // Old failures go before the signal, so the page sees the running flag and the emptied message
    // together.
    choices_.applyStarted();
    emit changed();
    QPointer<ConflictResolutionController> self(this);
    // The choices are passed by value: a choice changed while the application runs doesn't alter
    // what is being applied. The map may also hold ids that are not in open.
    whenFinished(resolvePairingConflicts(state_, pairingId_, localRoot_, choices_.all(), open),
                 &state_, [self, done](QFuture<ConflictResolutionResult> future) {
                     std::exception_ptr failure;
                     std::optional<ConflictResolutionResult> result;
                     try {
                         result = resultOrCancelled(future);
                     } catch (...) {
                         failure = std::current_exception();
                     }
                     if (self) {
                         // With a result, even one listing failures, the choices are settled row
                         // by row. Without one, every choice stays and the failure message stays
                         // empty; the error shows only as a snack.
                         if (result)
                             self->choices_.applyEnded(*result);
                         else
                             self->reportFailure(failure);
                         self->applying_ = false;
                         emit self->changed();
                     }
                     done->finish();
                 });
    return done->future();
}

// ---- QML ----------------------------------------------------------------------

void ConflictResolutionController::resolve(const ConflictRowValue& row, const QString& resolution) {
    const auto choice = resolutionFrom(resolution);
    // An unknown name or a row already under way is ignored without a signal.
    if (!choice || isResolving(row.row().id))
        return;
    resolveOne(row.row(), *choice);
}

void ConflictResolutionController::apply(const QList<ConflictRowValue>& open) {
    if (applying_)
        return;
    applyChoices(ConflictRowValue::rowsOf(open));
}

bool ConflictResolutionController::resolving(const QVariant& id) const {
    return isResolving(idFrom(id));
}

QString ConflictResolutionController::choiceOf(const QVariant& id) const {
    const auto choice = choices_.choiceOf(idFrom(id));
    // The name is a view with an explicit length, so the size is passed along rather than relying
    // on a terminator.
    return choice ? QString::fromUtf8(toName(*choice).data(), toName(*choice).size()) : QString();
}

void ConflictResolutionController::choose(const QVariant& id, const QString& resolution) {
    // An unknown name leaves an earlier choice standing and emits nothing.
    if (const auto choice = resolutionFrom(resolution)) {
        choices_.choose(idFrom(id), *choice);
        emit changed();
    }
}

void ConflictResolutionController::clearChoice(const QVariant& id) {
    choices_.clear(idFrom(id));
    emit changed();
}

void ConflictResolutionController::clearChoices() {
    choices_.clearAll();
    emit changed();
}

void ConflictResolutionController::chooseAll(const QList<ConflictRowValue>& open,
                                             const QString& resolution) {
    if (const auto choice = resolutionFrom(resolution)) {
        choices_.chooseAll(ConflictRowValue::rowsOf(open), *choice);
        emit changed();
    }
}

int ConflictResolutionController::chosenCount(const QList<ConflictRowValue>& open) const {
    return static_cast<int>(choices_.chosenCount(ConflictRowValue::rowsOf(open)));
}

// Only choices for open rows count: with a choice for row 3 alone and only row 7 open, the answer
// is false.
bool ConflictResolutionController::canApply(const QList<ConflictRowValue>& open,
                                            bool syncing) const {
    return !applying_ && !syncing && chosenCount(open) > 0;
}

// The map's keys must be texts, so id 42 is found under "42". Choices for rows no longer open are
// included.
QVariantMap ConflictResolutionController::choicesMap() const {
    QVariantMap map;
    for (const auto& [id, resolution] : choices_.all()) {
        const std::string_view name = toName(resolution);
        map.insert(QString::number(id), QString::fromUtf8(name.data(), name.size()));
    }
    return map;
}

// Ids go out as doubles, the form in which ConflictRowValue gives its id, so that QML can compare
// the two.
QVariantList ConflictResolutionController::resolvingIds() const {
    QVariantList ids;
    for (std::int64_t id : resolving_)
        ids.append(static_cast<double>(id));
    return ids;
}

}  // namespace wendlemark
