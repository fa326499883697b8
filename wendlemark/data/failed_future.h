#pragma once

#include <QFuture>
#include <QPromise>
#include <exception>

namespace wendlemark {

// A future that has already failed with `error`, for asynchronous operations
// that fail before they start.
template <typename T>
QFuture<T> failedFuture(std::exception_ptr error) {
    QPromise<T> promise;
    QFuture<T> future = promise.future();
    promise.start();
    promise.setException(error);
    promise.finish();
    return future;
}

}  // namespace wendlemark
