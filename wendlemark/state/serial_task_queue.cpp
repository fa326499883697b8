/*
 * Runs tasks one at a time in the order they were queued; the end of one, failed or not, starts
 * the next.
 */
#include "state/serial_task_queue.h"

#include <utility>

#include "services/async_steps.h"

namespace wendlemark {

QFuture<void> SerialTaskQueue::enqueue(Task task) {
    auto promise = async_steps::startPromise<void>();
    // Taken before the promise moves into the queue.
    QFuture<void> future = promise->future();
    pending_.push_back(Pending{std::move(task), std::move(promise)});
    if (!running_)
        startNext();
    return future;
}

void SerialTaskQueue::startNext() {
    if (pending_.empty()) {
        running_ = false;
        return;
    }
    // Set before the task is called, so a task that enqueues another only appends it.
    running_ = true;
    Pending next = std::move(pending_.front());
    pending_.pop_front();
    QFuture<void> started;
    try {
        started = next.task();
    } catch (...) {
        // A task that throws instead of returning a future fails its own promise, and the queue
        // moves on.
        async_steps::fail(next.promise, std::current_exception());
        startNext();
        return;
    }
    whenFinished(started, context_, [this, promise = std::move(next.promise)](QFuture<void> done) {
        async_steps::guarded(promise, [&] {
            resultOrCancelled(done);
            async_steps::succeed(promise);
        });
        startNext();
    });
}

}  // namespace wendlemark
