// The desktop shell for tests: stand-ins for the host's window, tray,
// launch-at-startup handler and the platform's notification service, and a
// shell over a given window and tray with settings the test changes.
#pragma once

#include <QCborValue>
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "data/failed_future.h"
#include "l10n/locale_resolution.h"
#include "services/platform/launch_at_startup_channel.h"
#include "services/platform/native_notifications.h"
#include "services/shell/desktop_shell.h"

namespace wendlemark::testkit {

// Answers the channel as the host does, over a login item held in memory.
class FakeLaunchChannel : public LaunchAtStartupChannel {
public:
    bool registered = false;
    int queries = 0;
    QList<QCborValue> setArguments;
    // Replaces the answer to every query when set.
    std::optional<QCborValue> queryAnswer;
    // Runs after each query has been answered (the system changing meanwhile).
    std::function<void()> afterQuery;

    QCborValue send(const QCborValue& encodedCall) override {
        const std::optional<MethodCall> call = decodeMethodCall(encodedCall);
        if (!call)
            return encodeMethodReply(MethodReply::error(QStringLiteral("malformed-call")));
        if (call->method == QLatin1String(launch_at_startup::kIsEnabledMethod)) {
            ++queries;
            const QCborValue answer = queryAnswer.value_or(QCborValue(registered));
            if (afterQuery)
                afterQuery();
            return encodeMethodReply(MethodReply::success(answer));
        }
        if (call->method == QLatin1String(launch_at_startup::kSetEnabledMethod)) {
            setArguments.append(call->arguments);
            const std::optional<bool> wanted =
                launch_at_startup::setEnabledValueOf(call->arguments);
            if (!wanted) {
                return encodeMethodReply(MethodReply::error(
                    QString::fromLatin1(launch_at_startup::kInvalidArgumentsCode)));
            }
            registered = *wanted;
            return encodeMethodReply(MethodReply::success());
        }
        return encodeMethodReply(MethodReply::notImplemented());
    }
};

// Records every call as a word; a close request comes back as the close
// event while close prevention is on, as on the platform.
class FakeWindow : public NativeWindow {
public:
    QStringList calls;
    bool throwOnHide = false;

    void setListener(NativeWindowListener* l) override { listener = l; }
    void setPreventClose(bool prevent) override {
        preventClose = prevent;
        calls << QStringLiteral("preventClose");
    }
    void restoreNormalState() override { calls << QStringLiteral("restore"); }
    void resize(int w, int h) override { calls << QStringLiteral("resize %1x%2").arg(w).arg(h); }
    void centre() override { calls << QStringLiteral("centre"); }
    void setMinimumSize(int w, int h) override {
        calls << QStringLiteral("minimum %1x%2").arg(w).arg(h);
    }
    void show() override { calls << QStringLiteral("show"); }
    void focus() override { calls << QStringLiteral("focus"); }
    void hide() override {
        if (throwOnHide)
            throw std::runtime_error("hide refused");
        calls << QStringLiteral("hide");
    }
    void close() override {
        calls << QStringLiteral("close");
        requestClose();
    }
    void destroy() override {
        calls << QStringLiteral("destroy");
        if (onDestroy)
            onDestroy();
    }

    // What the title-bar button does.
    void requestClose() {
        if (preventClose && listener != nullptr)
            listener->onWindowClose();
        else
            calls << QStringLiteral("closed by itself");
    }

    NativeWindowListener* listener = nullptr;
    bool preventClose = false;
    // The host's quit hook, which destroying the window runs.
    std::function<void()> onDestroy;
};

class FakeTray : public NativeTray {
public:
    bool available = true;
    QString icon;
    bool iconIsTemplate = false;
    QString toolTip;
    QList<TrayMenuItem> menu;
    int popUps = 0;
    NativeTrayListener* listener = nullptr;

    void setListener(NativeTrayListener* l) override { listener = l; }
    bool isAvailable() override { return available; }
    void setIcon(const QString& path, bool isTemplate) override {
        icon = path;
        iconIsTemplate = isTemplate;
    }
    void setToolTip(const QString& text) override { toolTip = text; }
    void setContextMenu(const QList<TrayMenuItem>& items) override { menu = items; }
    void popUpContextMenu() override { ++popUps; }

    QStringList menuLines() const {
        QStringList lines;
        for (const TrayMenuItem& item : menu) {
            lines << (item.isSeparator ? QStringLiteral("---")
                                       : item.key + QStringLiteral(": ") + item.label +
                                             (item.enabled ? QString() : QStringLiteral(" (off)")));
        }
        return lines;
    }
};

// Takes every notification at once and keeps it.
class FakeNotifications : public NativeNotifications {
public:
    struct Shown {
        int id;
        QString title;
        QString body;
    };
    QList<Shown> shown;
    bool unreachable = false;
    std::function<void(int)> onTapped;

    QFuture<void> initialize(std::function<void(int id)> tapped) override {
        if (unreachable) {
            return failedFuture<void>(
                std::make_exception_ptr(std::runtime_error("no notification service")));
        }
        onTapped = std::move(tapped);
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> show(int id, const QString& title, const QString& body,
                       const NotificationDetails&) override {
        shown.append({id, title, body});
        return QtFuture::makeReadyFuture();
    }
};

// The shell as start-up builds it, over the window and tray given (which must
// outlive it); the launch channel and the notification service are the
// stand-ins above.
struct ShellHarness {
    FakeLaunchChannel channel;
    FakeNotifications notificationService;
    AppLocale locale = AppLocale::en;
    bool closeToTray = true;
    bool launchAtLogin = false;
    int syncAllRequests = 0;
    std::function<QFuture<void>()> syncAll = [] { return QtFuture::makeReadyFuture(); };
    std::unique_ptr<NotificationService> notifications;
    std::unique_ptr<DesktopShell> shell;

    ShellHarness(NativeWindow& window, NativeTray& tray) {
        const LocalizationsSource texts = [this] { return appLocalizationsFor(locale); };
        notifications = std::make_unique<NotificationService>(
            std::make_unique<SystemNotifierApi>(notificationService, texts), [] { return true; },
            texts);
        shell = std::make_unique<DesktopShell>(DesktopShell::Parts{
            .window = std::make_unique<WindowManagerApi>(window),
            .tray = std::make_unique<TrayManagerApi>(tray, texts),
            .launchAtStartup = std::make_unique<LaunchAtStartupPluginApi>(channel),
            .onSyncAll =
                [this] {
                    ++syncAllRequests;
                    return syncAll();
                },
            .closeToTray = [this] { return closeToTray; },
            .launchAtLogin = [this] { return launchAtLogin; },
            .localizations = texts,
            .notifications = notifications.get(),
        });
    }
    ShellHarness(const ShellHarness&) = delete;
    ShellHarness& operator=(const ShellHarness&) = delete;
};

}  // namespace wendlemark::testkit
