// Continuing a QFuture on the main thread for as long as an object lives.
//
// QFuture::then(context, ...) of Qt 6.4 is not enough inside the core: a
// context destroyed before the parent future finishes trips an assertion in
// the continuation (debug builds), and a parent that is cancelled instead
// of finished (a keychain job destroyed at quit) never calls a continuation
// at all, so a flow waiting on it would hang. whenFinished always calls back
// once, whatever the outcome, unless the context is gone by then.
#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <exception>
#include <type_traits>
#include <utility>

namespace wendlemark {

// Calls fn(future) on the context's thread, from the event loop, once
// `future` has finished with a result, a failure or a cancellation; never
// when the context is destroyed first. fn reads the outcome itself
// (isCanceled(), then result() or waitForFinished(), which rethrow a
// failure).
template <typename T, typename F>
void whenFinished(const QFuture<T>& future, QObject* context, F&& fn) {
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, fn = std::forward<F>(fn)]() mutable {
                         watcher->deleteLater();
                         fn(watcher->future());
                     });
    watcher->setFuture(future);
}

// Settles `promise` with the outcome of the finished `future`: its result,
// its failure, or a cancellation (a cancelled future without a result).
template <typename T>
void settleWith(QPromise<T>& promise, QFuture<T> future) {
    try {
        future.waitForFinished();  // rethrows a stored failure
    } catch (...) {
        promise.setException(std::current_exception());
        promise.finish();
        return;
    }
    bool cancelled = future.isCanceled();
    if constexpr (!std::is_void_v<T>) {
        if (!cancelled && future.resultCount() > 0)
            promise.addResult(future.result());
        else
            cancelled = true;
    }
    if (cancelled)
        promise.future().cancel();
    promise.finish();
}

}  // namespace wendlemark
