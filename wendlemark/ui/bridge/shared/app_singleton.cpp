/*
 * Answers the screens' questions about the application. The version, build label, update check and
 * diagnostics are asynchronous: answerAsync starts the work, and a converter turns the result into
 * the value the JS callback gets. The update check and the diagnostics both need the version text
 * first. Only now() answers directly.
 */
#include "ui/bridge/shared/app_singleton.h"

#include <QQmlEngine>
#include <map>
#include <string>

#include "services/async_steps.h"
#include "services/shell/diagnostics_report.h"
#include "state/app_state.h"
#include "ui/bridge/shared/js_callback.h"
#include "ui/bridge/shared/state_maps.h"
#include "util/errors.h"

namespace wendlemark {

namespace maps = state_maps;
namespace steps = async_steps;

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
    answerAsync(
        this, callback, "The update check was cancelled",
        [&] {
            // Two steps share this promise: the version lookup, then the check that needs its
            // text. The promise succeeds only after the second, so the callback waits for both.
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
            // An empty result becomes a JS null, which a screen can tell from the undefined value
            // of a failure.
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
            // Gathered once the version has arrived, so the report shows the statuses of that
            // moment and not those at the call. An id without a controller gets no status entry.
            std::map<std::string, PairingStatus> statuses;
            for (const std::string& id : state_.controllers().ids()) {
                if (const SyncController* controller = state_.controllers().find(id))
                    statuses.emplace(id, controller->status());
            }
            return QVariant(maps::text(buildDiagnostics(version, state_.accounts().state(),
                                                        state_.pairings().state(), statuses)));
        });
}

double AppSingleton::now() const {
    // JS numbers are doubles, which hold whole numbers exactly up to 2^53; a present-day time such
    // as 1,700,000,000,000 ms is far below that.
    return static_cast<double>(state_.nowMs());
}

}  // namespace wendlemark
