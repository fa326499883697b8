// What the application root shows and does, for WendlemarkApp.qml: the
// theme mode of the settings, the first screen (onboarding until it is
// completed, then home: on its accounts section, adding an account, right
// after the get-started action; on its pairings section otherwise), the
// automatic update check after the first frame, and opening addresses in
// the browser.
//
// The first screen is picked once per event-loop turn: completing
// onboarding and leaving it with get started, one after the other, give
// one change (home on accounts, adding an account), never home on pairings
// in between.
//
// Main thread only. Nothing thrown reaches QML.
#pragma once

#include <QtQml/qqml.h>

#include <QFuture>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <string>

#include "data/app_settings.h"
#include "services/update/update_service.h"
#include "ui/bridge/shared/page_stack.h"

namespace wendlemark {

class AppState;
class SettingsNotifier;

class RootModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application makes the root model")
    Q_PROPERTY(QString themeMode READ themeMode NOTIFY themeModeChanged)
    // "onboarding" or "home".
    Q_PROPERTY(QString screen READ screen NOTIFY screenChanged)
    // For home: "accounts" or "pairings".
    Q_PROPERTY(QString initialSection READ initialSection NOTIFY screenChanged)
    Q_PROPERTY(bool openAddAccount READ openAddAccount NOTIFY screenChanged)
    Q_PROPERTY(bool justOnboarded READ justOnboarded NOTIFY screenChanged)
    // The pages pushed above the first screen.
    Q_PROPERTY(wendlemark::PageStack* pages READ pages CONSTANT)

public:
    // The running version (without build number).
    using VersionReader = std::function<QFuture<std::string>()>;
    // The automatic (not forced) update check for a running version.
    using UpdateCheck = std::function<QFuture<std::optional<ReleaseInfo>>(const std::string&)>;

    // `settings` must outlive the model.
    RootModel(SettingsNotifier& settings, VersionReader version, UpdateCheck check,
              QObject* parent = nullptr);
    // Over the application's state (which must outlive the model).
    static RootModel* create(AppState& state, QObject* parent = nullptr);

    QString themeMode() const;
    QString screen() const { return home_ ? QStringLiteral("home") : QStringLiteral("onboarding"); }
    QString initialSection() const;
    bool openAddAccount() const { return addAccount_; }
    bool justOnboarded() const { return justOnboarded_; }
    PageStack* pages() const { return pages_; }

    // Get started: marks onboarding completed in the settings. False (and
    // logged) when the settings could not be stored.
    Q_INVOKABLE bool completeOnboarding();
    // Onboarding's onDone: the user left it with get started.
    Q_INVOKABLE void onboardingDone();
    // The automatic update check: calls `callback` once with {ok, value,
    // error}; value is null (no newer release, no check due) or {version,
    // downloadUrl, notesUrl}. Never called once `owner` (the notice) or the
    // model is gone.
    Q_INVOKABLE void checkForUpdate(QObject* owner, const QJSValue& callback);
    // Opens an address in the browser; the outcome is ignored.
    Q_INVOKABLE void openUrl(const QUrl& url);

signals:
    void themeModeChanged();
    void screenChanged();

private:
    void schedulePick();
    void pick();
    void answer(const QPointer<QObject>& owner, QJSValue callback, bool ok, const QJSValue& value,
                const QString& error);

    SettingsNotifier& settings_;
    PageStack* pages_;
    VersionReader version_;
    UpdateCheck check_;
    AppThemeMode themeMode_;
    // The first screen as last announced.
    bool home_ = false;
    bool addAccount_ = false;
    bool justOnboarded_ = false;
    bool pickPending_ = false;
};

}  // namespace wendlemark
