// Asynchronous operations of the notifiers as a chain of steps on the main
// thread: each step continues once the future before it has finished, and
// any failure on the way (a failed or cancelled future, a step that throws)
// ends the chain by failing the operation's own future. No exception of a
// step reaches the event loop.
#pragma once

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <exception>
#include <memory>
#include <utility>

#include "services/when_finished.h"
#include "util/errors.h"

namespace wendlemark::async_steps {

template <typename R>
using PromisePtr = std::shared_ptr<QPromise<R>>;

// A started promise for an operation's result. If every step holding it goes
// away unfinished (its context was destroyed), the operation's future is
// cancelled.
template <typename R>
PromisePtr<R> startPromise() {
    auto promise = std::make_shared<QPromise<R>>();
    promise->start();
    return promise;
}

template <typename R>
void fail(const PromisePtr<R>& promise, std::exception_ptr error) {
    if (promise->future().isFinished())
        return;  // the step answered before it threw: its answer stands
    promise->setException(std::move(error));
    promise->finish();
}

inline void succeed(const PromisePtr<void>& promise) {
    promise->finish();
}

template <typename R, typename V>
void succeed(const PromisePtr<R>& promise, V&& value) {
    promise->addResult(std::forward<V>(value));
    promise->finish();
}

// Runs `step` now; what it throws fails `promise`.
template <typename R, typename Step>
void guarded(const PromisePtr<R>& promise, Step&& step) noexcept {
    try {
        step();
    } catch (...) {
        fail(promise, std::current_exception());
    }
}

// Once `future` has finished: `next(value)` (or `next()` for void) when it
// succeeded, else its failure fails `promise`. What `next` throws fails
// `promise` too. Nothing happens when `context` is destroyed first.
template <typename T, typename R, typename Next>
void then(const QFuture<T>& future, QObject* context, PromisePtr<R> promise, Next next) {
    whenFinished(future, context,
                 [promise = std::move(promise), next = std::move(next)](QFuture<T> done) mutable {
                     guarded(promise, [&] {
                         if constexpr (std::is_void_v<T>) {
                             resultOrCancelled(done);
                             next();
                         } else {
                             next(resultOrCancelled(done));
                         }
                     });
                 });
}

}  // namespace wendlemark::async_steps
