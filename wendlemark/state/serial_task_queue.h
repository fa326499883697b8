// Asynchronous operations that must not interleave, one at a time in the
// order they were asked for: each starts once the one before it has
// finished, however that ended. Main thread only.
#pragma once

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <deque>
#include <functional>
#include <memory>

namespace wendlemark {

class SerialTaskQueue {
public:
    using Task = std::function<QFuture<void>()>;

    // Tasks continue on `context`; once it is destroyed, the tasks still
    // waiting never start and their futures are cancelled.
    explicit SerialTaskQueue(QObject* context) : context_(context) {}
    SerialTaskQueue(const SerialTaskQueue&) = delete;
    SerialTaskQueue& operator=(const SerialTaskQueue&) = delete;

    // Starts `task` after every task enqueued before it (at once when none is
    // waiting or running) and answers its outcome; what `task` throws when it
    // is started fails that future.
    QFuture<void> enqueue(Task task);

    bool isBusy() const { return running_; }

private:
    struct Pending {
        Task task;
        std::shared_ptr<QPromise<void>> promise;
    };

    void startNext();

    QObject* context_;
    std::deque<Pending> pending_;
    bool running_ = false;
};

}  // namespace wendlemark
