/*
 * Carries out the settings screen's actions: saving one field, checking for updates, copying
 * diagnostics and opening the support page. Saving returns its outcome directly, whereas the
 * update check and the diagnostics first look up the application's version and then answer through
 * a callback. Those outcomes are maps of ok, cancelled and message, and what the user gets to read
 * depends on whether the view is still shown. The state comes from the constructor or from a
 * process-wide default and may be null, in which case these actions answer with a failure.
 */
#include "ui/bridge/settings/settings_actions.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QTimer>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "l10n/app_localizations.h"
#include "services/shell/diagnostics_report.h"
#include "services/update/update_service.h"
#include "services/when_finished.h"
#include "state/app_state.h"
#include "state/l10n_cell.h"
#include "state/settings_notifier.h"
#include "ui/bridge/shared/state_maps.h"
#include "util/errors.h"

#ifndef WENDLEMARK_SUPPORT_URL
#error "WENDLEMARK_SUPPORT_URL must be set by the build"
#endif

namespace wendlemark {

Q_LOGGING_CATEGORY(lcSettings, "wendlemark.settings", QtInfoMsg)

namespace {

// Not owned. The constructor reads it once, so setting another default affects the objects made
// afterwards and not the existing ones.
AppState* gDefaultState = nullptr;

// Returns a reference so that setUrlOpener can assign through it. While the function is empty,
// openUrl falls back to the desktop's own handler.
SettingsActions::UrlOpener& urlOpener() {
    static SettingsActions::UrlOpener opener;
    return opener;
}

bool openUrl(const QUrl& url) {
    if (urlOpener())
        return urlOpener()(url);
    return QDesktopServices::openUrl(url);
}

QVariantMap outcome(bool ok, bool cancelled, const QString& message) {
    return {{QStringLiteral("ok"), ok},
            {QStringLiteral("cancelled"), cancelled},
            {QStringLiteral("message"), message}};
}

// Calls `callback` with `result` while `engine` lives; a callback that
// throws is logged.
void answer(const QPointer<QJSEngine>& engine, QJSValue callback, const QVariantMap& result) {
    // The engine is tested first, because a callback must not be used once its engine is gone. A
    // caller that passed no function simply gets no answer.
    if (engine.isNull() || !callback.isCallable())
        return;
    const QJSValue done = callback.call({engine->toScriptValue(result)});
    if (done.isError())
        qCWarning(lcSettings).noquote() << "A settings callback failed:" << done.toString();
}

// For "disk full\nstep 2" this gives "disk full". The message on screen uses it, while the log
// gets the whole text.
QString firstLine(const std::string& text) {
    const QString all = QString::fromStdString(text);
    const qsizetype end = all.indexOf(u'\n');
    return end < 0 ? all : all.left(end);
}

bool boolValue(const QVariant& value, const char* field) {
    // The type is checked instead of relying on toBool(), which converts freely: the text "no"
    // would come out as true.
    if (value.typeId() != QMetaType::Bool)
        throw ArgumentError("must be true or false", field, value.toString().toStdString());
    return value.toBool();
}

std::string textValue(const QVariant& value, const char* field) {
    // Strict for the same reason: toString() would quietly turn the number 5 into "5".
    if (value.typeId() != QMetaType::QString)
        throw ArgumentError("must be a text", field, value.toString().toStdString());
    return value.toString().toStdString();
}

// throw ArgumentError for an unknown field or a value of the wrong kind
AppSettingsChanges changeOf(const QString& field, const QVariant& value) {
    // One field is set per call, and the rest stay unset for copyWith.
    AppSettingsChanges changes;
    if (field == u"deviceName") {
        changes.deviceName = textValue(value, "deviceName");
    } else if (field == u"themeMode") {
        const std::string name = textValue(value, "themeMode");
        changes.themeMode = appThemeModeFromName(name);
        // An unset field means "not changed", so an unknown name has to be refused here; otherwise
        // the save would appear to succeed without doing anything.
        if (!changes.themeMode)
            throw ArgumentError("is not a theme mode", "themeMode", name);
    } else if (field == u"locale") {
        const std::string name = textValue(value, "locale");
        changes.locale = appLocaleFromName(name);
        if (!changes.locale)
            throw ArgumentError("is not a language", "locale", name);
    } else if (field == u"launchAtLogin") {
        changes.launchAtLogin = boolValue(value, "launchAtLogin");
    } else if (field == u"notificationsEnabled") {
        changes.notificationsEnabled = boolValue(value, "notificationsEnabled");
    } else if (field == u"closeToTray") {
        changes.closeToTray = boolValue(value, "closeToTray");
    } else {
        throw ArgumentError("is not a setting of this screen", "field", field.toStdString());
    }
    return changes;
}

}  // namespace

// A missing default state is logged but tolerated, so the methods below test state_ before using
// it.
SettingsActions::SettingsActions(QObject* parent) : QObject(parent), state_(gDefaultState) {
    if (state_ == nullptr)
        qCWarning(lcSettings) << "SettingsActions made without a state";
}

SettingsActions::SettingsActions(AppState& state, QObject* parent)
    : QObject(parent), state_(&state) {}

void SettingsActions::setView(QQuickItem* view) {
    // Setting the same view again emits nothing, which spares bindings a needless update.
    if (view_ == view)
        return;
    view_ = view;
    emit viewChanged();
}

QUrl SettingsActions::supportUrl() {
    return QUrl(QStringLiteral(WENDLEMARK_SUPPORT_URL));
}

void SettingsActions::setDefaultState(AppState* state) {
    gDefaultState = state;
}

AppState* SettingsActions::defaultState() {
    return gDefaultState;
}

void SettingsActions::setUrlOpener(UrlOpener opener) {
    urlOpener() = std::move(opener);
}

// Also false when no view was ever set, so an update check then answers as cancelled and without a
// message.
bool SettingsActions::stillShown() const {
    // The home frame keeps a section it has left, hidden.
    return !view_.isNull() && view_->isVisible() && view_->window() != nullptr;
}

QVariantMap SettingsActions::save(const QString& field, const QVariant& value) {
    // Fetched outside the try block, because the catch block needs it for its message; it has to
    // cope with a missing state too.
    const AppLocalizations texts = l10n(state_ ? &state_->l10n() : nullptr);
    try {
        // Thrown inside the try block so that a missing state is logged and answered like a failed
        // save.
        if (state_ == nullptr)
            throw StateError("No application state");
        SettingsNotifier& settings = state_->settings();
        // changeOf checks the field and its value before save is called, so a rejected value
        // leaves the stored settings as they were.
        settings.save(settings.state().copyWith(changeOf(field, value)));  // throw SqliteError
        return outcome(true, false, {});
    } catch (...) {
        const std::string error = errorText(std::current_exception());
        qCWarning(lcSettings).noquote()
            << "Saving the setting" << field << "failed:" << QString::fromStdString(error);
        return outcome(false, false, texts.saveFailedMessage(firstLine(error)));
    }
}

void SettingsActions::checkForUpdates(const QJSValue& callback) {
    // Held as a guarded pointer because the answer comes later, when the engine may have been
    // destroyed.
    const QPointer<QJSEngine> engine = qjsEngine(this);
    const AppLocalizations texts = l10n(state_ ? &state_->l10n() : nullptr);
    const QPointer<SettingsActions> self(this);
    // Answers only while this object lives; what is shown, only while the
    // view is.
    auto finish = [engine, callback, self](bool ok, const QString& message) {
        if (self.isNull())
            return;
        const bool shown = self->stillShown();
        // ok keeps telling how the check went even if the user has left; cancelled marks that case
        // and the message is dropped.
        answer(engine, callback, outcome(ok, !shown, shown ? message : QString()));
    };
    // Rethrows the error to sort it by type: a failure of the update check itself gets a message
    // for the user, anything else gets ok false with an empty message and a warning in the log.
    auto fail = [finish, texts](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const UpdateCheckException& e) {
            qCInfo(lcSettings).noquote() << "The update check failed:" << e.what();
            finish(false, texts.updateCheckError());
        } catch (...) {
            qCWarning(lcSettings).noquote()
                << "The update check could not start:"
                << QString::fromStdString(errorText(std::current_exception()));
            finish(false, {});
        }
    };
    // The failure is delivered from the event loop, so the callback does not run before this
    // method has returned. With `this` as context, the timer's call is dropped if the object goes
    // first.
    if (state_ == nullptr)
        return QTimer::singleShot(
            0, this, [fail] { fail(std::make_exception_ptr(StateError("No application state"))); });
    AppState* state = state_;
    QFuture<std::string> version;
    try {
        version = state->appVersion();  // throw what the package reader throws
    } catch (...) {
        // Keeps the exception alive beyond the catch block, for the deferred call.
        const std::exception_ptr error = std::current_exception();
        return QTimer::singleShot(0, this, [fail, error] { fail(error); });
    }
    whenFinished(version, this, [this, state, finish, fail, texts](QFuture<std::string> done) {
        QFuture<std::optional<ReleaseInfo>> check;
        try {
            // The version is needed before the check can be asked for. A cancelled lookup becomes
            // a StateError and so ends in the branch without a message.
            check = state->updateService().check(
                resultOrCancelled(done, StateError("The version lookup was cancelled")),
                true);  // throw the lookup's
        } catch (...) {
            return fail(std::current_exception());
        }
        whenFinished(
            check, this, [this, finish, fail, texts](QFuture<std::optional<ReleaseInfo>> checked) {
                std::optional<ReleaseInfo> release;
                try {
                    // throw UpdateCheckException
                    release =
                        resultOrCancelled(checked, StateError("The update check was cancelled"));
                } catch (...) {
                    return fail(std::current_exception());
                }
                // Tested before the release is looked at, so that no browser window opens for
                // someone who has left the screen. The answer is then ok and cancelled together.
                if (!stillShown())
                    return finish(true, {});
                // No release means that nothing newer was found, which is a success with a message
                // of its own.
                if (!release)
                    return finish(true, texts.upToDateMessage());
                if (!openUrl(release->downloadUrl))
                    return finish(false, texts.installerOpenError());
                finish(true, {});
            });
    });
}

void SettingsActions::copyDiagnostics(const QJSValue& callback) {
    const QPointer<QJSEngine> engine = qjsEngine(this);
    const AppLocalizations texts = l10n(state_ ? &state_->l10n() : nullptr);
    // Needs no check that this object is alive, unlike finish in checkForUpdates, because the
    // timer and whenFinished calls that lead here are bound to `this`.
    auto fail = [engine, callback](std::exception_ptr error) {
        qCWarning(lcSettings).noquote()
            << "Copying the diagnostics failed:" << QString::fromStdString(errorText(error));
        answer(engine, callback, outcome(false, false, {}));
    };
    if (state_ == nullptr)
        return QTimer::singleShot(
            0, this, [fail] { fail(std::make_exception_ptr(StateError("No application state"))); });
    AppState* state = state_;
    QFuture<std::string> version;
    try {
        version = state->appVersion();  // throw what the package reader throws
    } catch (...) {
        // Deferred like the missing state above, so that an immediate failure also reaches the
        // callback after the return.
        const std::exception_ptr error = std::current_exception();
        return QTimer::singleShot(0, this, [fail, error] { fail(error); });
    }
    whenFinished(
        version, this, [this, state, engine, callback, fail, texts](QFuture<std::string> done) {
            std::string report;
            try {
                const std::string running = resultOrCancelled(
                    done, StateError("The version lookup was cancelled"));  // throw the lookup's
                // Collected when the version has arrived, so the report shows the statuses of that
                // moment. A pairing without a controller has no entry in the map.
                std::map<std::string, PairingStatus> statuses;
                for (const std::string& id : state->controllers().ids()) {
                    if (const SyncController* controller = state->controllers().find(id))
                        statuses.emplace(id, controller->status());
                }
                report = buildDiagnostics(running, state->accounts().state(),
                                          state->pairings().state(), statuses);
            } catch (...) {
                return fail(std::current_exception());
            }
            if (QClipboard* clipboard = QGuiApplication::clipboard())
                clipboard->setText(QString::fromStdString(report));
            // The report is copied whether or not the view is still shown; leaving the screen only
            // empties the message, and cancelled stays false.
            answer(
                engine, callback,
                outcome(true, false, stillShown() ? texts.diagnosticsCopiedMessage() : QString()));
        });
}

void SettingsActions::contactSupport() {
    // There is no callback here, so a browser that does not open is noted in the log and nowhere
    // else.
    if (!openUrl(supportUrl()))
        qCInfo(lcSettings) << "The browser did not open the support page";
}

}  // namespace wendlemark
