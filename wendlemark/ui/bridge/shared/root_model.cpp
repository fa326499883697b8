/*
 * Holds the state behind the application's root: the theme mode, the first screen and the update
 * check. Neither a settings change nor the end of onboarding sets the screen directly; both
 * schedule one pick(), which compares the outcome with what was last announced and emits
 * screenChanged only on a difference. The update check is a chain of two futures, first the
 * version and then the release, and its outcomes reach QML through answer(), which drops them when
 * the owner or the engine is gone.
 */
#include "ui/bridge/shared/root_model.h"

#include <QDesktopServices>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QTimer>
#include <exception>
#include <utility>

#include "services/when_finished.h"
#include "state/app_state.h"
#include "state/settings_notifier.h"
#include "util/errors.h"

namespace wendlemark {

Q_LOGGING_CATEGORY(lcRoot, "wendlemark.root", QtInfoMsg)

RootModel::RootModel(SettingsNotifier& settings, VersionReader version, UpdateCheck check,
                     QObject* parent)
    : QObject(parent),
      settings_(settings),
      pages_(new PageStack(this)),
      version_(std::move(version)),
      check_(std::move(check)),
      themeMode_(settings.state().themeMode),
      home_(settings.state().onboardingCompleted) {
    connect(&settings_, &SettingsNotifier::changed, this,
            [this](const AppSettings&, const AppSettings& current) {
                // The notifier's signal covers all settings, so the theme is compared before it is
                // announced. The pick needs no such test, since pick() itself ignores a change
                // that does not concern the screen.
                if (current.themeMode != themeMode_) {
                    themeMode_ = current.themeMode;
                    emit themeModeChanged();
                }
                schedulePick();
            });
}

RootModel* RootModel::create(AppState& state, QObject* parent) {
    return new RootModel(
        state.settings(), [&state] { return state.appVersion(); },
        [&state](const std::string& version) { return state.updateService().check(version); },
        parent);
}

QString RootModel::themeMode() const {
    return QString::fromUtf8(toName(themeMode_));
}

QString RootModel::initialSection() const {
    if (!home_)
        return {};
    return addAccount_ ? QStringLiteral("accounts") : QStringLiteral("pairings");
}

bool RootModel::completeOnboarding() {
    try {
        // Only the settings are written here; the screen follows through the notifier's signal and
        // pick().
        settings_.completeOnboarding();  // throw SqliteError
        return true;
    } catch (...) {
        qCWarning(lcRoot).noquote() << "Completing onboarding failed:"
                                    << QString::fromStdString(errorText(std::current_exception()));
        return false;
    }
}

// The flag is never reset, so further calls do nothing. It does not lead home by itself: pick()
// also needs onboarding to be completed in the settings or home to be shown already.
void RootModel::onboardingDone() {
    if (justOnboarded_)
        return;
    justOnboarded_ = true;
    schedulePick();
}

void RootModel::schedulePick() {
    if (pickPending_)
        return;
    pickPending_ = true;
    // A zero timer runs pick() once control is back in the event loop, and requests made until
    // then are covered by that one run.
    QTimer::singleShot(0, this, [this] { pick(); });
}

void RootModel::pick() {
    // Cleared first, so that a handler of screenChanged that changes the settings can schedule
    // another pick.
    pickPending_ = false;
    // Once home, always home: onboarding is not shown again in this run.
    const bool home = home_ || settings_.state().onboardingCompleted;
    const bool addAccount = home && justOnboarded_;
    if (home == home_ && addAccount == addAccount_)
        return;
    // Both fields are stored before the one signal, because its handlers read them through the
    // getters. With onboarding completed and left in the same turn, home_ and addAccount_ both go
    // from false to true here, and QML sees a single change.
    home_ = home;
    addAccount_ = addAccount;
    emit screenChanged();
}

void RootModel::answer(const QPointer<QObject>& owner, QJSValue callback, bool ok,
                       const QJSValue& value, const QString& error) {
    QJSEngine* engine = qjsEngine(this);
    // The QPointer reads null once the owner is destroyed, which is how a late reply to a closed
    // notice is dropped.
    if (owner.isNull() || engine == nullptr || !callback.isCallable())
        return;
    QJSValue result = engine->newObject();
    result.setProperty(QStringLiteral("ok"), ok);
    result.setProperty(QStringLiteral("value"), value);
    result.setProperty(QStringLiteral("error"), error);
    const QJSValue outcome = callback.call({result});
    // An exception thrown in the callback comes back as an error value, not as a C++ exception, so
    // it has to be looked for here to be logged.
    if (outcome.isError())
        qCWarning(lcRoot).noquote() << "The update notice failed:" << outcome.toString();
}

void RootModel::checkForUpdate(QObject* owner, const QJSValue& callback) {
    // The continuations below carry this guard and not the raw pointer, which would dangle if the
    // owner were destroyed during either wait.
    const QPointer<QObject> guard(owner);
    auto fail = [this, guard, callback](std::exception_ptr error) {
        const QString text = QString::fromStdString(errorText(error));
        qCInfo(lcRoot).noquote() << "The automatic update check ended:" << text;
        answer(guard, callback, false, QJSValue(QJSValue::NullValue), text);
    };
    QFuture<std::string> version;
    try {
        // The reader may throw instead of returning a future; there is then nothing to wait for,
        // and the failure is answered within this call.
        version = version_();  // throw what the reader throws
    } catch (...) {
        return fail(std::current_exception());
    }
    whenFinished(version, this, [this, guard, callback, fail](QFuture<std::string> done) {
        QFuture<std::optional<ReleaseInfo>> release;
        try {
            // throw what the lookup or the check throws
            release =
                check_(resultOrCancelled(done, StateError("The version lookup was cancelled")));
        } catch (...) {
            return fail(std::current_exception());
        }
        whenFinished(
            release, this,
            [this, guard, callback, fail](QFuture<std::optional<ReleaseInfo>> checked) {
                std::optional<ReleaseInfo> info;
                try {
                    // throw what the check failed with
                    info = resultOrCancelled(checked, StateError("The update check was cancelled"));
                } catch (...) {
                    return fail(std::current_exception());
                }
                QJSEngine* engine = qjsEngine(this);
                // The release object can only be made by an engine, and without one answer() would
                // drop the reply as well.
                if (engine == nullptr)
                    return;
                // Null together with ok true means that there is no release to offer; a failed
                // check also gives null, but with ok false and an error text.
                QJSValue value(QJSValue::NullValue);
                if (info) {
                    value = engine->newObject();
                    value.setProperty(QStringLiteral("version"),
                                      QString::fromStdString(info->version.text()));
                    value.setProperty(QStringLiteral("downloadUrl"), info->downloadUrl.toString());
                    value.setProperty(QStringLiteral("notesUrl"), info->notesUrl.toString());
                }
                answer(guard, callback, true, value, {});
            });
    });
}

void RootModel::openUrl(const QUrl& url) {
    if (!QDesktopServices::openUrl(url))
        qCInfo(lcRoot) << "The browser did not open an address";
}

}  // namespace wendlemark
