// Waiting in a test: for a QFuture, spinning a local event loop (which is
// what the keychain and the in-memory backend answer through) until the
// future is finished, then returning its result or rethrowing its failure;
// for a condition that the event loop's work makes true; or, on a worker
// thread, for a stop request.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <stop_token>
#include <thread>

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

// Processes events until `done` answers true (then true) or the time is up
// (then false).
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Blocks the calling thread (a worker's) until stop is requested on `stop`.
inline void waitForStop(std::stop_token stop) {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    cv.wait(lock, stop, [] { return false; });
}

}  // namespace wendlemark::testkit
