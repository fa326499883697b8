// Continuing a QFuture on the main thread for as long as an object lives,
// and reading what a finished future ended with.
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

#include "util/errors.h"

namespace wendlemark {

// Calls fn(future) on the context's thread, from the event loop, once
// `future` has finished with a result, a failure or a cancellation; never
// when the context is destroyed first, and never before this returns. fn
// reads the outcome itself, usually through resultOrCancelled.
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

// Whether a future that finished without a failure has nothing to give: it
// was cancelled, or (for a value) finished without one, as a promise
// dropped unanswered leaves it.
template <typename T>
bool endedWithoutResult(const QFuture<T>& future) {
    if constexpr (std::is_void_v<T>)
        return future.isCanceled();
    else
        return future.isCanceled() || future.resultCount() == 0;
}

// The outcome of a finished future: its result (nothing for void), or its
// failure rethrown. A future that ended without a result throws `cancelled`:
// CancelledError, unless the caller names what a cancellation means to it.
// A failed future reads as cancelled to Qt too; its failure wins here.
template <typename T, typename Cancelled = CancelledError>
T resultOrCancelled(QFuture<T> future, const Cancelled& cancelled = Cancelled()) {
    future.waitForFinished();  // rethrows a stored failure
    if (endedWithoutResult(future))
        throw cancelled;
    if constexpr (!std::is_void_v<T>)
        return future.result();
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
    if (endedWithoutResult(future)) {
        promise.future().cancel();
    } else if constexpr (!std::is_void_v<T>) {
        promise.addResult(future.result());
    }
    promise.finish();
}

}  // namespace wendlemark
