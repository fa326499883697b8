// What the settings section does, for SettingsView.qml (the creatable type
// SettingsActions of the module Wendlemark.State, one per view): saving one
// changed field of the current settings, the user's update check, the
// diagnostics report on the clipboard and the support page. Moving the
// whole setup is the Setup singleton's (SetupActions).
//
// Every step answers {ok, cancelled, message}: `message` is the text of
// the snack bar to show ("" for none), in the language of the catalogue
// at the start of the step. Nothing thrown reaches QML.
//
// The update check answers nothing once its view is gone and shows nothing
// while it is hidden: it opens no page then either.
//
// Main thread only. The state (the newest StateModule registration) must
// outlive every object made.
#pragma once

#include <QtQml/qqml.h>

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <functional>

namespace wendlemark {

class AppState;

class SettingsActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The view whose visibility decides whether an update check's outcome
    // is still shown.
    Q_PROPERTY(QQuickItem* view READ view WRITE setView NOTIFY viewChanged)
    // The vendor's support page (a build setting, always https).
    Q_PROPERTY(QUrl supportUrl READ supportUrl CONSTANT)

public:
    // Opens an address in the browser; false when that failed.
    using UrlOpener = std::function<bool(const QUrl&)>;

    // Over the state of the newest StateModule registration.
    explicit SettingsActions(QObject* parent = nullptr);
    SettingsActions(AppState& state, QObject* parent = nullptr);

    QQuickItem* view() const { return view_; }
    void setView(QQuickItem* view);
    static QUrl supportUrl();

    // The state the objects made from QML use (set by StateModule).
    static void setDefaultState(AppState* state);
    static AppState* defaultState();
    // How every object opens addresses; empty: QDesktopServices::openUrl.
    static void setUrlOpener(UrlOpener opener);

    // The current settings with `field` ("deviceName", "themeMode",
    // "locale", "launchAtLogin", "notificationsEnabled", "closeToTray")
    // set to `value`. A failed save leaves the stored settings as they
    // were; message "Save failed: " and the first line of the error.
    Q_INVOKABLE QVariantMap save(const QString& field, const QVariant& value);
    // The forced update check: no newer release gives "You are up to date.";
    // a newer one opens its installer address (message only when that
    // fails); a failed check gives "Could not check for updates."; any
    // other failure (the version lookup) is logged and shows nothing.
    Q_INVOKABLE void checkForUpdates(const QJSValue& callback);
    // The diagnostics report on the clipboard; "Diagnostics copied.".
    Q_INVOKABLE void copyDiagnostics(const QJSValue& callback);
    // Opens the support page; whether the browser opened is ignored.
    Q_INVOKABLE void contactSupport();

signals:
    void viewChanged();

private:
    bool stillShown() const;

    AppState* state_;
    QPointer<QQuickItem> view_;
};

}  // namespace wendlemark
