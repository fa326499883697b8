/*
 * Runs the setup flows and the setup-code conversions for QML and turns their outcomes, thrown
 * errors included, into maps that share one set of keys. The asynchronous flows go through follow,
 * which starts a step, waits for its future and passes the map to answer, which calls back unless
 * the given screen is no longer shown. The synchronous calls return their map directly. The work
 * itself sits in the steps, which create binds to the application state; that state must outlive
 * the object.
 */
#include "ui/bridge/setup/setup_actions.h"

#include <QLoggingCategory>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTimer>
#include <cmath>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "data/app_database.h"
#include "data/setup_code.h"
#include "services/setup/setup_service.h"
#include "services/sync/short_error_text.h"
#include "services/when_finished.h"
#include "state/app_state.h"
#include "state/l10n_cell.h"
#include "state/settings_notifier.h"
#include "ui/bridge/setup/setup_error_message.h"
#include "ui/bridge/shared/js_callback.h"
#include "ui/bridge/shared/state_maps.h"
#include "util/errors.h"

namespace wendlemark {

// Info is enabled by default here, so the failures logged with qCInfo appear without a logging
// rule, while debug messages need one.
Q_LOGGING_CATEGORY(lcSetup, "wendlemark.setup", QtInfoMsg)

namespace maps = state_maps;

namespace {

// Counts from the system clock's epoch: 1500 is one and a half seconds after it.
std::chrono::system_clock::time_point timeOf(std::int64_t ms) {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(ms));
}

QString nameOf(SetupFailureKind kind) {
    const std::string_view name = toName(kind);
    // A string_view need not end in a null byte, so the length is passed along.
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// Every key is present whatever the outcome, so QML can read any of them without testing for it
// first; failedWith fills in the last four.
QVariantMap answered(bool ok, bool cancelled, QVariant value) {
    return {{QStringLiteral("ok"), ok},
            {QStringLiteral("cancelled"), cancelled},
            {QStringLiteral("value"), std::move(value)},
            {QStringLiteral("message"), QString()},
            {QStringLiteral("error"), QString()},
            {QStringLiteral("errorKind"), QString()},
            {QStringLiteral("errorDetail"), QString()}};
}

QVariantMap succeeded(QVariant value) {
    return answered(true, false, std::move(value));
}

QVariantMap cancelledAnswer() {
    // A cancelled step counts as ok, with false as its value: a caller that needs to know whether
    // something happened must look at `cancelled` as well as `ok`.
    return answered(true, true, false);
}

// A failure with `message` as the text to show.
QVariantMap failedWith(const std::exception_ptr& error, const QString& message) {
    const SetupFailure failure = setupFailureOf(error);
    QVariantMap result = answered(false, false, QVariant());
    result.insert(QStringLiteral("message"), message);
    result.insert(QStringLiteral("error"), QString::fromStdString(errorText(error)));
    // The kind and the detail are kept apart from the finished message so that errorMessage can
    // later build the text again, in another language if need be.
    result.insert(QStringLiteral("errorKind"), nameOf(failure.kind));
    result.insert(QStringLiteral("errorDetail"), QString::fromStdString(failure.message));
    return result;
}

// The answer of a step that threw `error`: cancelled for a flow stopped
// under it, else the setup's localized message.
QVariantMap failed(const std::exception_ptr& error, const AppLocalizations& catalogue) {
    if (isCancellation(error))
        return cancelledAnswer();
    return failedWith(error, setupErrorMessage(error, catalogue));
}

// failed, logged as what `what` (a flow) did.
QVariantMap failedFlow(const std::exception_ptr& error, const AppLocalizations& catalogue,
                       const char* what) {
    // A cancellation is an ordinary outcome, so it leaves no line in the log.
    if (!isCancellation(error))
        qCInfo(lcSetup).noquote() << what << "failed:" << QString::fromStdString(errorText(error));
    return failed(error, catalogue);
}

// The answer of a synchronous step: its value, or its failure.
template <typename Fn>
QVariantMap answerOf(const AppLocalizations& catalogue, Fn&& fn) {
    // Fn runs inside the try, so whatever it throws, while reading its arguments too, becomes a
    // failure map instead of leaving the call.
    try {
        return succeeded(fn());
    } catch (...) {
        return failed(std::current_exception(), catalogue);
    }
}

}  // namespace

SetupActions::SetupActions(Steps steps, const L10nCell* catalogue, QObject* parent)
    : QObject(parent), steps_(std::move(steps)), catalogue_(catalogue) {}

SetupActions* SetupActions::create(AppState& state, QObject* parent) {
    // The lambdas hold `state` by reference and look up its services only when a step runs.
    Steps steps;
    steps.importSetup = [&state] { return state.setupService().importSetup(); };
    steps.exportSetup = [&state] { return state.setupService().exportSetup(); };
    steps.applySetup = [&state](SetupDocument document) {
        return state.setupService().applySetup(std::move(document));
    };
    steps.exportDocument = [&state](std::chrono::system_clock::time_point at) {
        return state.database().exportSetup(at);  // throw SqliteError, ArgumentError
    };
    steps.storesSomething = [&state] {
        // Accounts or pairings alone are enough to count; other stored data, such as settings,
        // does not.
        return !state.accounts().state().empty() || !state.pairings().state().empty();
    };
    steps.completeOnboarding = [&state] { state.settings().completeOnboarding(); };
    steps.nowMs = [&state] { return state.nowMs(); };
    return new SetupActions(std::move(steps), &state.l10n(), parent);
}

bool SetupActions::isShown(const QObject* screen) {
    if (screen == nullptr)
        return false;
    const auto* item = qobject_cast<const QQuickItem*>(screen);
    // An object that is not a visual item counts as shown for as long as it lives; an item must
    // also be visible and belong to a window.
    return item == nullptr || (item->isVisible() && item->window() != nullptr);
}

void SetupActions::answer(bool guarded, const QPointer<QObject>& screen, const QJSValue& callback,
                          const QVariantMap& result) {
    // Only the callback is skipped for a screen that has gone; the step has already run and is not
    // undone.
    if (guarded && !isShown(screen.data()))
        return;
    callBack(this, callback, result);
}

// T is bool for flows that tell whether they were carried through, void for those that just
// finish. `start` is called before follow returns, but the callback comes later from the event
// loop, even when `start` throws, so callers can rely on one order.
template <typename T>
void SetupActions::follow(const char* what, QObject* screen, const QJSValue& callback,
                          const std::function<QFuture<T>()>& start) {
    // The catalogue of the start: its message is in the language the user
    // saw when asking.
    const AppLocalizations catalogue = l10n(catalogue_);
    // Remembered separately because the QPointer turns null when the screen is destroyed, which
    // would then look the same as no screen given. Without a screen the callback is always made;
    // with a destroyed one it is not.
    const bool guarded = screen != nullptr;
    const QPointer<QObject> guard(screen);
    QFuture<T> future;
    try {
        future = start();  // throw what starting the step throws
    } catch (...) {
        // Answered from the event loop, as every other outcome.
        QTimer::singleShot(0, this,
                           [this, guarded, guard, callback,
                            result = failedFlow(std::current_exception(), catalogue, what)] {
                               answer(guarded, guard, callback, result);
                           });
        return;
    }
    whenFinished(future, this, [this, guarded, guard, callback, catalogue, what](QFuture<T> done) {
        QVariantMap result;
        try {
            if constexpr (std::is_void_v<T>) {
                resultOrCancelled(done);  // throw what the step failed with
                result = succeeded(true);
            } else {
                // False means the flow ended without doing its work, and is answered as cancelled,
                // not as a failure.
                const bool written = resultOrCancelled(done);  // throw the failure
                result = written ? succeeded(true) : cancelledAnswer();
            }
        } catch (...) {
            result = failedFlow(std::current_exception(), catalogue, what);
        }
        answer(guarded, guard, callback, result);
    });
}

void SetupActions::importSetup(const QJSValue& callback, QObject* screen) {
    follow<bool>("The setup import", screen, callback, [this] { return steps_.importSetup(); });
}

void SetupActions::exportSetup(const QJSValue& callback, QObject* screen) {
    follow<bool>("The setup export", screen, callback, [this] { return steps_.exportSetup(); });
}

void SetupActions::applySetup(const QVariantMap& document, const QJSValue& callback,
                              QObject* screen) {
    // The map is converted inside the start function, so a malformed document is caught by follow
    // and reaches the callback as a failure.
    follow<void>("Applying the setup", screen, callback, [this, document] {
        return steps_.applySetup(
            maps::setupDocumentFrom(document));  // throw FormatError, ArgumentError
    });
}

bool SetupActions::importReplacesSomething() const {
    // This step may be left unset, which reads as nothing to replace.
    return steps_.storesSomething && steps_.storesSomething();
}

QVariantMap SetupActions::getStarted() {
    // Has its own try instead of answerOf, because a failure here shows the save-failed message
    // and not the setup's one.
    try {
        steps_.completeOnboarding();  // throw SqliteError
        return succeeded(true);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        const std::string text = errorText(error);
        qCWarning(lcSetup).noquote()
            << "Completing onboarding failed:" << QString::fromStdString(text);
        // The log gets the whole error text, the user only this shortened form.
        const std::string line = shortErrorText(text, std::string::npos);
        return failedWith(error, l10n(catalogue_).saveFailedMessage(QString::fromStdString(line)));
    }
}

QVariantMap SetupActions::exportDocument() {
    return answerOf(l10n(catalogue_), [&] {
        // The export is stamped with the steps' own clock, whereas encodeCode and decodeCode take
        // the time from their caller.
        return QVariant(maps::toMap(steps_.exportDocument(timeOf(steps_.nowMs()))));
    });
}

QVariantMap SetupActions::encodeCode(double nowMs) {
    return answerOf(l10n(catalogue_), [&] {
        // JavaScript numbers are doubles, so a fraction is cut off first: 1500.7 becomes 1500. The
        // same `now` then serves both the export and the code.
        const auto now = timeOf(maps::wholeNumber(QVariant(std::floor(nowMs)), "nowMs"));
        const std::optional<std::string> code = SetupCode::encode(steps_.exportDocument(now), now);
        // No code from the encoder is still a success, with an invalid value: callers must check
        // `value` and not just `ok`.
        return code ? QVariant(maps::text(*code)) : QVariant();
    });
}

QVariantMap SetupActions::decodeCode(const QString& text, double nowMs) {
    return answerOf(l10n(catalogue_), [&] {
        // The conversion sits inside answerOf, so a bad time is answered like a bad code, as a
        // failure map.
        const auto now = timeOf(maps::wholeNumber(QVariant(std::floor(nowMs)), "nowMs"));
        return QVariant(maps::toMap(SetupCode::decode(text.toStdString(), now)));
    });
}

QString SetupActions::errorMessage(const QVariantMap& failure, QObject* catalogue) const {
    SetupFailure classified;
    // An absent or unknown kind name falls back to `other`, so a map without these keys still
    // gives a message.
    classified.kind = setupFailureKindFromName(
                          failure.value(QStringLiteral("errorKind")).toString().toStdString())
                          .value_or(SetupFailureKind::other);
    classified.message = failure.value(QStringLiteral("errorDetail")).toString().toStdString();
    const auto* cell = qobject_cast<const L10nCell*>(catalogue);
    // A null `catalogue`, or an object of another type, falls back to the catalogue given at
    // construction.
    return setupErrorMessage(classified, l10n(cell != nullptr ? cell : catalogue_));
}

SetupCodeController* SetupActions::codeController(QObject* owner) {
    // The owner becomes the parent that deletes the controller; without one nothing would, given
    // the ownership set below.
    if (owner == nullptr)
        return nullptr;
    auto* controller =
        new SetupCodeController(steps_.exportDocument, steps_.nowMs, catalogue_, owner);
    // Keeps the QML engine from garbage-collecting an object that its parent deletes.
    QQmlEngine::setObjectOwnership(controller, QQmlEngine::CppOwnership);
    return controller;
}

}  // namespace wendlemark
