/*
 * Runs the onboarding steps for QML and turns each ending into one result map. The two
 * asynchronous steps share a path: follow starts the step and waits for its future, then answer
 * hands the map to the callback if the screen is still shown. getStarted instead works within the
 * call and returns its map. The steps are plain functions, which create binds to the application
 * state, and a single static slot holds the instance that QML engines receive.
 */
#include "ui/bridge/onboarding_actions.h"

#include <QLoggingCategory>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTimer>
#include <string>
#include <type_traits>
#include <utility>

#include "services/setup/setup_service.h"
#include "services/sync/short_error_text.h"
#include "services/when_finished.h"
#include "state/app_state.h"
#include "state/async_steps.h"
#include "state/l10n_cell.h"
#include "state/settings_notifier.h"
#include "ui/bridge/js_callback.h"
#include "ui/bridge/setup_error_message.h"
#include "ui/bridge/state_maps.h"
#include "util/errors.h"

namespace wendlemark {

Q_LOGGING_CATEGORY(lcOnboarding, "wendlemark.onboarding", QtInfoMsg)

namespace {

QVariantMap outcome(bool ok, bool cancelled, const QString& message) {
    return {{QStringLiteral("ok"), ok},
            {QStringLiteral("cancelled"), cancelled},
            {QStringLiteral("message"), message}};
}

// The failure's outcome: cancelled for a flow stopped under it (the
// application quitting), else the setup's localized message.
QVariantMap failed(std::exception_ptr error, const AppLocalizations& catalogue) {
    if (isCancellation(error))
        return outcome(false, true, {});
    // The log gets the raw error text, while the screen gets only the localized message.
    qCInfo(lcOnboarding).noquote()
        << "A setup import failed:" << QString::fromStdString(errorText(error));
    return outcome(false, false, setupErrorMessage(error, catalogue));
}

// Null until the first registration. It returns a reference so that registerQmlSingleton can
// delete and replace the instance through it.
OnboardingActions*& registered() {
    static OnboardingActions* instance = nullptr;
    return instance;
}

}  // namespace

OnboardingActions::OnboardingActions(Steps steps, const L10nCell* catalogue, QObject* parent)
    : QObject(parent), steps_(std::move(steps)), catalogue_(catalogue) {}

OnboardingActions* OnboardingActions::create(AppState& state, QObject* parent) {
    Steps steps{
        [&state] { return state.setupService().importSetup(); },
        [&state](SetupDocument document) {
            return state.setupService().applySetup(std::move(document));
        },
        [&state] { state.settings().completeOnboarding(); },
    };
    return new OnboardingActions(std::move(steps), &state.l10n(), parent);
}

void OnboardingActions::registerQmlSingleton(AppState& state) {
    // Not a child of the state: the engines that hold it as their singleton
    // outlive the state, and a parent would delete it under them. The next
    // registration replaces it.
    delete registered();
    registered() = create(state);
}

OnboardingActions* OnboardingActions::create(QQmlEngine*, QJSEngine*) {
    OnboardingActions* instance = registered();
    // Without this the engine would take ownership of the object its factory returns and delete
    // it, although the slot still points to it.
    QQmlEngine::setObjectOwnership(instance, QQmlEngine::CppOwnership);
    return instance;
}

bool OnboardingActions::isShown(const QObject* screen) {
    if (screen == nullptr)
        return false;
    const auto* item = qobject_cast<const QQuickItem*>(screen);
    // An object that is not an item has no visibility to test, so being alive is enough.
    return item == nullptr || (item->isVisible() && item->window() != nullptr);
}

void OnboardingActions::answer(QPointer<QObject> screen, const QJSValue& callback,
                               const QVariantMap& result) {
    // Tested when the result arrives, not when the step starts. A screen destroyed in between has
    // become null in the QPointer and is dropped here.
    if (!isShown(screen.data()))
        return;
    callBack(this, callback, result);
}

// T is the step's result: bool for the import, void for applying. A step can fail before it has a
// future or through it, and both ways end in answer.
template <typename T>
void OnboardingActions::follow(QObject* screen, const QJSValue& callback,
                               const AppLocalizations& catalogue,
                               const std::function<QFuture<T>()>& start) {
    const QPointer<QObject> guard(screen);
    QFuture<T> future;
    try {
        future = start();  // throw what starting the step throws
    } catch (...) {
        // Answered from the event loop, as every other outcome.
        QTimer::singleShot(
            0, this, [this, guard, callback, result = failed(std::current_exception(), catalogue)] {
                // The result was built in the capture list, while the exception was still being
                // handled. By the time this runs there is no current exception to read.
                answer(guard, callback, result);
            });
        return;
    }
    // The catalogue is captured by value because the reference points to a local of the calling
    // method, which is gone when the future finishes.
    whenFinished(future, this, [this, guard, callback, catalogue](QFuture<T> done) {
        QVariantMap result;
        try {
            if constexpr (std::is_void_v<T>) {
                resultOrCancelled(done);  // throw what the step failed with
                result = outcome(true, false, {});
            } else {
                const bool applied = resultOrCancelled(done);  // throw the failure
                // A false result is a cancelled dialog, not a failure: it gives ok false,
                // cancelled true and an empty message.
                result = outcome(applied, !applied, {});
            }
        } catch (...) {
            result = failed(std::current_exception(), catalogue);
        }
        answer(guard, callback, result);
    });
}

void OnboardingActions::importSetup(QObject* screen, const QJSValue& callback) {
    const AppLocalizations catalogue = l10n(catalogue_);
    follow<bool>(screen, callback, catalogue, [this] { return steps_.importSetup(); });
}

void OnboardingActions::applySetup(QObject* screen, const QVariantMap& document,
                                   const QJSValue& callback) {
    const AppLocalizations catalogue = l10n(catalogue_);
    // The map is converted inside the function, so a malformed document throws within follow's try
    // and reaches the callback as a failure.
    follow<void>(screen, callback, catalogue, [this, document] {
        return steps_.applySetup(
            state_maps::setupDocumentFrom(document));  // throw FormatError, ArgumentError
    });
}

QVariantMap OnboardingActions::getStarted() {
    try {
        steps_.completeOnboarding();  // throw SqliteError
        return outcome(true, false, {});
    } catch (...) {
        const std::string text = errorText(std::current_exception());
        qCWarning(lcOnboarding).noquote()
            << "Completing onboarding failed:" << QString::fromStdString(text);
        // The log has the full text; the user gets one line of it, with npos as the limit so that
        // its length is not capped.
        const std::string line = shortErrorText(text, std::string::npos);
        return outcome(false, false,
                       l10n(catalogue_).saveFailedMessage(QString::fromStdString(line)));
    }
}

}  // namespace wendlemark
