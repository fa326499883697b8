// Answers of the state singletons to QML: a callback called once, on the
// main thread, with {ok, value, error} (and, for some failures, a field
// naming what went wrong), built from the core's futures.
#pragma once

#include <QFuture>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <exception>
#include <type_traits>
#include <utility>

#include "services/when_finished.h"
#include "state/missing_credentials.h"
#include "util/errors.h"

namespace wendlemark {

// {ok: false, value: undefined, error: the exception's text}, with the
// extra fields of the failures the screens tell apart: `inUse` (the number
// of pairings) for an account that pairings still use, `missingCredentials`
// (true) for MissingCredentials. (The setup's answers have a shape of their
// own: SetupActions.)
QVariantMap failureResult(std::exception_ptr error);

// Calls `callback` with `result` (as a JavaScript object of the scope's
// engine); nothing when the callback is not callable or the scope has no
// engine. A callback that throws is logged.
void callBack(QObject* scope, const QJSValue& callback, const QVariantMap& result);
// callBack from the event loop, once `scope` is still alive: for answers
// known at once, so that every callback comes after its call returned.
void callBackLater(QObject* scope, const QJSValue& callback, const QVariantMap& result);

// Calls back once `future` has finished: {ok: true, value: convert(result)}
// (no value for a void future), or failureResult of its failure; a
// cancellation fails with the text `cancelled`. Nothing once `scope` is gone.
template <typename T, typename Convert>
void answerWhenFinished(QObject* scope, const QFuture<T>& future, const QJSValue& callback,
                        const char* cancelled, Convert convert) {
    whenFinished(
        future, scope, [scope, callback, cancelled, convert = std::move(convert)](QFuture<T> done) {
            QVariantMap result;
            try {
                if constexpr (std::is_void_v<T>) {
                    resultOrCancelled(done, StateError(cancelled));  // throw the failure
                    result = {{QStringLiteral("ok"), true}};
                } else {
                    QVariant value = convert(
                        resultOrCancelled(done, StateError(cancelled)));  // throw the failure
                    result = {{QStringLiteral("ok"), true},
                              {QStringLiteral("value"), std::move(value)}};
                }
            } catch (...) {
                result = failureResult(std::current_exception());
            }
            callBack(scope, callback, result);
        });
}

template <typename T>
void answerWhenFinished(QObject* scope, const QFuture<T>& future, const QJSValue& callback,
                        const char* cancelled) {
    answerWhenFinished(scope, future, callback, cancelled,
                       [](const auto& value) { return QVariant::fromValue(value); });
}

// Starts an asynchronous operation with `start` (which returns its future)
// and answers it; a start that throws answers its failure from the event
// loop.
template <typename Start, typename... Convert>
void answerAsync(QObject* scope, const QJSValue& callback, const char* cancelled, Start&& start,
                 Convert&&... convert) {
    using Future = std::invoke_result_t<Start>;
    Future future;
    try {
        future = start();
    } catch (...) {
        callBackLater(scope, callback, failureResult(std::current_exception()));
        return;
    }
    answerWhenFinished(scope, future, callback, cancelled, std::forward<Convert>(convert)...);
}

// The result of a synchronous operation: {ok: true, value: fn()} (no value
// when fn returns nothing), or failureResult of what it threw.
template <typename Fn>
QVariantMap resultOf(Fn&& fn) {
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<Fn>>) {
            fn();
            return {{QStringLiteral("ok"), true}};
        } else {
            return {{QStringLiteral("ok"), true}, {QStringLiteral("value"), QVariant(fn())}};
        }
    } catch (...) {
        return failureResult(std::current_exception());
    }
}

}  // namespace wendlemark
