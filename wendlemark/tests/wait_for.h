// Waiting for a QFuture in a test: spins a local event loop (which is what
// the keychain and the in-memory backend answer through) until the future is
// finished, then returns its result or rethrows its failure.
#pragma once

#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>
#include <QTimer>
#include <stdexcept>

namespace wendlemark::testkit {

template <typename T>
T waitFor(QFuture<T> future, int timeoutMs = 30000) {
    if (!future.isFinished()) {
        QEventLoop loop;
        QFutureWatcher<T> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        if (!future.isFinished())
            loop.exec();
    }
    if (!future.isFinished())
        throw std::runtime_error("waitFor: the future did not finish in time");
    future.waitForFinished();  // rethrows a stored failure
    if (future.isCanceled())
        throw std::runtime_error("waitFor: the future was cancelled");
    if constexpr (!std::is_void_v<T>)
        return future.result();
}

}  // namespace wendlemark::testkit
