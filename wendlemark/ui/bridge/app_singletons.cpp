/*
 * Lets QML reach the setup service, the database export and the application's own details. Calls
 * that have to wait go through answerAsync, which gets the callback, a text for cancellation, the
 * step to start and, for some, a function that turns the result into a QVariant; calls that finish
 * at once wrap their work in resultOf and return a map. Neither class keeps anything but the
 * reference to the state, so each call reads current data.
 */
#include "ui/bridge/app_singletons.h"

#include <QQmlEngine>
#include <chrono>
#include <map>
#include <string>

#include "data/setup_code.h"
#include "data/setup_document.h"
#include "services/setup/setup_service.h"
#include "services/shell/diagnostics_report.h"
#include "state/app_state.h"
#include "state/async_steps.h"
#include "ui/bridge/js_callback.h"
#include "ui/bridge/setup_code_controller.h"
#include "ui/bridge/setup_error_message.h"
#include "ui/bridge/state_maps.h"
#include "util/errors.h"

namespace wendlemark {

namespace maps = state_maps;
namespace steps = async_steps;

namespace {

// Takes milliseconds since the epoch, the unit in which the state's clock and the QML callers give
// time.
std::chrono::system_clock::time_point timeOf(std::int64_t ms) {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(ms));
}

}  // namespace

// --- Setup -------------------------------------------------------------------

SetupSingleton::SetupSingleton(AppState& state, QObject* parent) : QObject(parent), state_(state) {}

void SetupSingleton::importSetup(const QJSValue& callback) {
    answerAsync(this, callback, "The import was cancelled",
                [&] { return state_.setupService().importSetup(); });
}

void SetupSingleton::exportSetup(const QJSValue& callback) {
    answerAsync(this, callback, "The export was cancelled",
                [&] { return state_.setupService().exportSetup(); });
}

void SetupSingleton::applySetup(const QVariantMap& document, const QJSValue& callback) {
    // The map is converted inside the step, so an error in the document arises there and not in
    // this method's own body. The step refers to the document by reference and therefore must run
    // before this method returns.
    answerAsync(this, callback, "Applying the setup was cancelled", [&] {
        return state_.setupService().applySetup(state_maps::setupDocumentFrom(document));
    });
}

QVariantMap SetupSingleton::exportDocument() {
    return resultOf(
        [&] { return state_maps::toMap(state_.database().exportSetup(timeOf(state_.nowMs()))); });
}

QVariantMap SetupSingleton::encodeCode(double nowMs) {
    return resultOf([&] {
        // QML numbers are doubles, so the fraction is cut off before the conversion: 1500.75 goes
        // in as 1500.
        const auto now = timeOf(maps::wholeNumber(QVariant(std::floor(nowMs)), "nowMs"));
        // The export and the code get the same instant, so the two cannot disagree about the time.
        const std::optional<std::string> code =
            SetupCode::encode(state_.database().exportSetup(now), now);
        // An invalid QVariant is what QML sees as undefined.
        return code ? QVariant(maps::text(*code)) : QVariant();
    });
}

QVariantMap SetupSingleton::decodeCode(const QString& text, double nowMs) {
    return resultOf([&] {
        const auto now = timeOf(maps::wholeNumber(QVariant(std::floor(nowMs)), "nowMs"));
        return state_maps::toMap(SetupCode::decode(text.toStdString(), now));
    });
}

// Accepts incomplete maps: an error kind that is absent or unknown counts as "other", and an
// absent message becomes empty text.
QString SetupSingleton::errorMessage(const QVariantMap& failure, QObject* catalogue) const {
    SetupFailure classified;
    classified.kind = setupFailureKindFromName(
                          failure.value(QStringLiteral("errorKind")).toString().toStdString())
                          .value_or(SetupFailureKind::other);
    classified.message = failure.value(QStringLiteral("errorMessage")).toString().toStdString();
    // The cast gives null both for no object and for an object of another class; either way the
    // state's catalogue is used.
    const auto* cell = qobject_cast<const L10nCell*>(catalogue);
    return setupErrorMessage(classified,
                             cell != nullptr ? cell->catalogue() : state_.l10n().catalogue());
}

SetupCodeController* SetupSingleton::codeController(QObject* owner) {
    if (owner == nullptr)
        return nullptr;
    // The clock function below captures this local reference and not the singleton, so it depends
    // on the state alone.
    AppState& state = state_;
    auto* controller = new SetupCodeController(
        state, [&state] { return state.nowMs(); }, &state.l10n(), owner);
    // Without this, the QML engine could take over an object returned from an invokable method and
    // collect it while C++ still holds it.
    QQmlEngine::setObjectOwnership(controller, QQmlEngine::CppOwnership);
    return controller;
}

// --- App ---------------------------------------------------------------------

AppSingleton::AppSingleton(AppState& state, QObject* parent) : QObject(parent), state_(state) {}

void AppSingleton::version(const QJSValue& callback) {
    answerAsync(
        this, callback, "The version lookup was cancelled", [&] { return state_.appVersion(); },
        [](const std::string& version) { return QVariant(maps::text(version)); });
}

void AppSingleton::buildLabel(const QJSValue& callback) {
    answerAsync(
        this, callback, "The build label was cancelled", [&] { return state_.buildLabel(); },
        [](const std::string& label) { return QVariant(maps::text(label)); });
}

void AppSingleton::checkForUpdates(const QJSValue& callback) {
    using Result = std::optional<ReleaseInfo>;
    // The check needs the version, which itself arrives later. Both steps share one promise, whose
    // future is returned at once and is fulfilled only when the inner check delivers its release.
    answerAsync(
        this, callback, "The update check was cancelled",
        [&] {
            auto promise = steps::startPromise<Result>();
            steps::guarded(promise, [&] {
                steps::then(state_.appVersion(), this, promise,
                            [this, promise](const std::string& version) {
                                steps::then(state_.updateService().check(version, true), this,
                                            promise, [promise](Result release) {
                                                steps::succeed(promise, std::move(release));
                                            });
                            });
            });
            return promise->future();
        },
        [](const Result& release) {
            // A null pointer reaches QML as null; an empty QVariant would arrive as undefined and
            // could not be told from a missing value.
            if (!release)
                return QVariant::fromValue(nullptr);
            return QVariant(QVariantMap{
                {QStringLiteral("version"), maps::text(release->version.text())},
                {QStringLiteral("downloadUrl"), release->downloadUrl.toString()},
                {QStringLiteral("notesUrl"), release->notesUrl.toString()},
            });
        });
}

void AppSingleton::diagnostics(const QJSValue& callback) {
    answerAsync(
        this, callback, "The diagnostics were cancelled", [&] { return state_.appVersion(); },
        [this](const std::string& version) {
            // Read only once the version has arrived, so the report shows the statuses of that
            // moment and not those at the time of the call.
            std::map<std::string, PairingStatus> statuses;
            for (const std::string& id : state_.controllers().ids()) {
                // An id for which find() gives no controller is left out of the statuses.
                if (const SyncController* controller = state_.controllers().find(id))
                    statuses.emplace(id, controller->status());
            }
            return QVariant(maps::text(buildDiagnostics(version, state_.accounts().state(),
                                                        state_.pairings().state(), statuses)));
        });
}

double AppSingleton::now() const {
    // A double holds whole numbers exactly up to 2^53, far beyond present times in milliseconds,
    // so nothing is rounded.
    return static_cast<double>(state_.nowMs());
}

}  // namespace wendlemark
