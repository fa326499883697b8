/*
 * Builds the result map of a failure and hands result maps to JS callbacks, at once or from the
 * event loop. An error thrown by a callback ends as a log warning.
 */
#include "ui/bridge/shared/js_callback.h"

#include <QJSEngine>
#include <QLoggingCategory>
#include <QTimer>

#include "state/accounts_notifier.h"

namespace wendlemark {

Q_LOGGING_CATEGORY(lcBridge, "wendlemark.bridge", QtInfoMsg)

QVariantMap failureResult(std::exception_ptr error) {
    QVariantMap result{{QStringLiteral("ok"), false},
                       {QStringLiteral("value"), QVariant()},
                       {QStringLiteral("error"), QString::fromStdString(errorText(error))}};
    // Rethrown to learn its type, so error must not be null. Other exceptions keep just the three
    // common keys.
    try {
        std::rethrow_exception(error);
    } catch (const AccountInUse& inUse) {
        result.insert(QStringLiteral("inUse"), static_cast<double>(inUse.pairingCount()));
    } catch (const MissingCredentials&) {
        result.insert(QStringLiteral("missingCredentials"), true);
    } catch (...) {
    }
    return result;
}

void callBack(QObject* scope, const QJSValue& callback, const QVariantMap& result) {
    // Without an engine for scope, or with a value that is not a function, the result is dropped
    // silently.
    QJSEngine* engine = qjsEngine(scope);
    if (engine == nullptr || !callback.isCallable())
        return;
    const QJSValue outcome = QJSValue(callback).call({engine->toScriptValue(result)});
    if (outcome.isError())
        qCWarning(lcBridge).noquote() << "A callback of the screens failed:" << outcome.toString();
}

void callBackLater(QObject* scope, const QJSValue& callback, const QVariantMap& result) {
    // scope is the timer's context: if it is destroyed first, the callback is not called.
    QTimer::singleShot(0, scope, [scope, callback, result] { callBack(scope, callback, result); });
}

}  // namespace wendlemark
