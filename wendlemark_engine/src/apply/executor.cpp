#include "apply/executor.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <utility>
#include <variant>

#include "apply/op_context_p.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

using apply_detail::OpContext;
using apply_detail::OpEffects;
using apply_detail::OpSink;

// How an operation ended, with what it leaves to record.
struct OpOutcome {
    const SyncOp* op = nullptr;
    std::optional<std::string> error;                   // absent: the operation succeeded
    FailureCategory category = FailureCategory::other;  // of the error
    bool cancelled = false;  // stopped part-way: record the effects, report nothing
    OpEffects effects;
    bool rowsWritten = false;  // its index changes are written already
};
// What a transfer thread hands to the run thread.
using Message = std::variant<SyncEvent, OpOutcome>;

void runOperation(const OpContext& ctx, const SyncOp& op, OpEffects& effects) {
    switch (op.kind) {
        case OpKind::upload:
            return apply_detail::runUpload(ctx, op, effects);
        case OpKind::download:
            return apply_detail::runDownload(ctx, op, effects);
        case OpKind::conflict:
            return apply_detail::runConflict(ctx, op, effects);
        case OpKind::deleteRemote:
            return apply_detail::runDeleteRemote(ctx, op, effects);
        case OpKind::deleteLocal:
            return apply_detail::runDeleteLocal(ctx, op, effects);
    }
    throw StateError("unknown operation kind");
}

// Runs one operation to its outcome; never throws.
OpOutcome carryOut(const OpContext& ctx, const SyncOp& op) {
    OpOutcome outcome;
    outcome.op = &op;
    try {
        runOperation(ctx, op, outcome.effects);
    } catch (const CancelledError&) {
        if (ctx.stop.stop_requested()) {
            outcome.cancelled = true;
        } else {
            outcome.error = errorText(CancelledError());
        }
    } catch (const std::exception& error) {
        outcome.error = errorText(error);
        outcome.category = failureCategoryOf(error);
    } catch (...) {
        outcome.error = std::string(error_markers::kUnknownErrorText);
    }
    return outcome;
}

class Execution {
public:
    Execution(const Executor::Input& in, const SyncEventConsumer& consumer, std::stop_token stop,
              const RetryPolicy& retry)
        : in_(in),
          consumer_(consumer),
          retry_(retry),
          forwardStop_(std::move(stop), [this] { stopSource_.request_stop(); }) {}

    void run();

private:
    class RunThreadSink;
    class MailboxSink;

    bool stopped() const { return stopSource_.stop_requested(); }

    // --- run thread
    bool deliver(const SyncEvent& event);
    void execute();
    std::size_t startWorkers(std::vector<std::thread>& threads, const LocalFolder& folder);
    void dispatchUntilWorkersEnd();
    void handle(Message& message);
    void writeRowsTogether(std::deque<Message>& messages);
    void writeRows(OpOutcome& outcome);
    void finishOperation(OpOutcome& outcome);
    void addConflict(ConflictRecord record);
    SyncReport report(SyncStatus status) const;

    // --- transfer threads
    void transferLoop(const LocalFolder& folder) noexcept;
    void post(Message message);

    const Executor::Input& in_;
    const SyncEventConsumer& consumer_;
    const RetryPolicy& retry_;
    std::stop_source stopSource_;
    std::stop_callback<std::function<void()>> forwardStop_;
    std::chrono::steady_clock::time_point started_;

    // Run-thread state.
    std::int64_t filesTransferred_ = 0;
    std::int64_t bytesTransferred_ = 0;
    std::int64_t filesDeleted_ = 0;
    std::vector<FileFailure> failures_;
    std::vector<ConflictRecord> conflicts_;
    std::exception_ptr consumerError_;
    std::exception_ptr outsideError_;

    // Shared with the transfer threads, under mutex_.
    std::mutex mutex_;
    std::condition_variable wakeup_;
    std::vector<const SyncOp*> transfers_;
    std::size_t nextTransfer_ = 0;
    std::deque<Message> inbox_;
    std::size_t activeWorkers_ = 0;
};

class Execution::RunThreadSink final : public OpSink {
public:
    explicit RunThreadSink(Execution& execution) : execution_(execution) {}
    void event(SyncEvent event) override { execution_.deliver(event); }

private:
    Execution& execution_;
};

class Execution::MailboxSink final : public OpSink {
public:
    explicit MailboxSink(Execution& execution) : execution_(execution) {}
    void event(SyncEvent event) override { execution_.post(std::move(event)); }

private:
    Execution& execution_;
};

bool Execution::deliver(const SyncEvent& event) {
    // A stopped run's consumer has stopped listening.
    if (stopped())
        return false;
    try {
        consumer_(event);
    } catch (...) {
        consumerError_ = std::current_exception();
        stopSource_.request_stop();
    }
    return true;
}

void Execution::post(Message message) {
    {
        std::lock_guard lock(mutex_);
        inbox_.push_back(std::move(message));
    }
    wakeup_.notify_one();
}

void Execution::addConflict(ConflictRecord record) {
    // An operation records its copy once; the check keeps the report free of
    // duplicates whatever happens.
    for (const ConflictRecord& known : conflicts_) {
        if (known.relPath == record.relPath && known.conflictRelPath == record.conflictRelPath)
            return;
    }
    conflicts_.push_back(std::move(record));
}

void Execution::writeRows(OpOutcome& outcome) {
    if (outcome.rowsWritten)
        return;
    outcome.rowsWritten = true;
    for (const apply_detail::IndexChange& change : outcome.effects.index) {
        try {
            if (change.upsert) {
                in_.index.upsert(in_.pairing.pairingId, *change.upsert);
            } else {
                in_.index.remove(in_.pairing.pairingId, change.relPath);
            }
        } catch (...) {
            if (!outcome.error) {
                outcome.error = errorText(std::current_exception());
                outcome.category = failureCategoryOf(std::current_exception());
            }
        }
    }
}

// The rows of the operations that finished while the run thread was busy go
// into one transaction, not one each. That is as safe as a commit per row:
// every file these rows describe is in place already when its outcome
// arrives, so a crash before the commit leaves files whose rows are missing,
// which a commit per row leaves as well when the crash comes between a
// file's rename and its row, and the next run finds such a file as it finds
// any file it has no row for. A group's rows are all written or none,
// each state one a commit per row can also leave behind. A path met twice
// starts a new group, keeping the changes of one path in their order; a
// group that fails is written again row by row, so that only the
// operations whose rows cannot be written fail.
void Execution::writeRowsTogether(std::deque<Message>& messages) {
    std::vector<OpOutcome*> group;
    std::vector<IndexEntry> upserts;
    std::vector<std::string> removals;
    std::unordered_set<std::string_view> paths;
    auto flush = [&] {
        if (group.empty())
            return;
        try {
            in_.index.writeBatch(in_.pairing.pairingId, upserts, removals);
            for (OpOutcome* outcome : group)
                outcome->rowsWritten = true;
        } catch (...) {
            for (OpOutcome* outcome : group)
                writeRows(*outcome);
        }
        group.clear();
        upserts.clear();
        removals.clear();
        paths.clear();
    };
    for (Message& message : messages) {
        auto* outcome = std::get_if<OpOutcome>(&message);
        if (outcome == nullptr || outcome->effects.index.empty())
            continue;
        std::unordered_set<std::string_view> own;
        bool repeats = false;
        for (const apply_detail::IndexChange& change : outcome->effects.index)
            repeats = !own.insert(change.relPath).second || repeats;
        if (repeats) {
            // Changes of one path in one operation: in their order, alone.
            flush();
            writeRows(*outcome);
            continue;
        }
        for (const apply_detail::IndexChange& change : outcome->effects.index) {
            if (paths.contains(change.relPath)) {
                flush();
                break;
            }
        }
        group.push_back(outcome);
        for (const apply_detail::IndexChange& change : outcome->effects.index) {
            paths.insert(change.relPath);
            if (change.upsert)
                upserts.push_back(*change.upsert);
            else
                removals.push_back(change.relPath);
        }
    }
    flush();
}

void Execution::finishOperation(OpOutcome& outcome) {
    // The rows first, also for a failed or stopped operation: each records a
    // step that changed a side. A row that cannot be written fails the
    // operation, since the next run would misread that side.
    writeRows(outcome);
    if (outcome.effects.conflict)
        addConflict(std::move(*outcome.effects.conflict));
    if (outcome.cancelled)
        return;
    const SyncOp& op = *outcome.op;
    if (outcome.error) {
        failures_.push_back(FileFailure{op.relPath, std::move(*outcome.error), outcome.category});
        deliver(OpFailed{op});
        return;
    }
    if (isDelete(op.kind)) {
        ++filesDeleted_;
    } else {
        ++filesTransferred_;
        bytesTransferred_ += outcome.effects.bytesMoved;
    }
    deliver(OpCompleted{op});
}

void Execution::handle(Message& message) {
    if (auto* event = std::get_if<SyncEvent>(&message)) {
        deliver(*event);
    } else if (auto* outcome = std::get_if<OpOutcome>(&message)) {
        finishOperation(*outcome);
    }
}

void Execution::transferLoop(const LocalFolder& folder) noexcept {
    MailboxSink sink(*this);
    const OpContext ctx{in_.provider, folder, in_.pairing, in_.remote, stopSource_.get_token(),
                        retry_,       sink};
    for (;;) {
        const SyncOp* op = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (stopped() || nextTransfer_ >= transfers_.size())
                break;
            op = transfers_[nextTransfer_++];
            // Queued under the same lock as the take, so that OpStarted
            // events keep plan order.
            try {
                inbox_.push_back(SyncEvent{OpStarted{*op}});
            } catch (...) {
                // Out of memory for one event: the operation still runs.
            }
        }
        wakeup_.notify_one();
        OpOutcome outcome = carryOut(ctx, *op);
        const bool cancelled = outcome.cancelled;
        try {
            post(std::move(outcome));
        } catch (...) {
            // Only memory can fail here; the run thread still learns that
            // this thread ended.
        }
        if (cancelled)
            break;
    }
    {
        std::lock_guard lock(mutex_);
        --activeWorkers_;
    }
    wakeup_.notify_one();
}

std::size_t Execution::startWorkers(std::vector<std::thread>& threads, const LocalFolder& folder) {
    const int wanted = std::clamp(in_.concurrency, 1, Executor::kMaxConcurrency);
    const std::size_t count = std::min(static_cast<std::size_t>(wanted), transfers_.size());
    threads.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        {
            std::lock_guard lock(mutex_);
            ++activeWorkers_;
        }
        try {
            threads.emplace_back([this, &folder] { transferLoop(folder); });
        } catch (...) {
            {
                std::lock_guard lock(mutex_);
                --activeWorkers_;
            }
            // Fewer threads than asked still carry the plan out; none cannot.
            if (threads.empty())
                throw;
            break;
        }
    }
    return threads.size();
}

void Execution::dispatchUntilWorkersEnd() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wakeup_.wait(lock, [this] { return !inbox_.empty() || activeWorkers_ == 0; });
        if (inbox_.empty())
            return;  // and no worker is left
        // Everything queued at once: the rows of its outcomes are written
        // together, then each message is handled in order.
        std::deque<Message> messages;
        messages.swap(inbox_);
        lock.unlock();
        try {
            writeRowsTogether(messages);
        } catch (...) {
            // Only memory can fail here: handling the outcomes writes any
            // rows not yet written one by one.
        }
        for (Message& message : messages) {
            try {
                handle(message);
            } catch (...) {
                // Only memory can fail here. The loop must go on regardless:
                // the outcomes still queued carry index rows to write.
                if (!outsideError_)
                    outsideError_ = std::current_exception();
            }
        }
        lock.lock();
    }
}

void Execution::execute() {
    const LocalFolder folder(in_.pairing.localPath);  // throw FileSystemError

    std::vector<const SyncOp*> deletions;
    for (const SyncOp& op : in_.plan.ops())
        (isDelete(op.kind) ? deletions : transfers_).push_back(&op);

    if (!transfers_.empty()) {
        std::vector<std::thread> threads;
        startWorkers(threads, folder);  // throw std::system_error when none starts
        dispatchUntilWorkersEnd();
        for (std::thread& thread : threads)
            thread.join();
        if (outsideError_)
            std::rethrow_exception(outsideError_);
    }

    RunThreadSink sink(*this);
    const OpContext ctx{in_.provider, folder, in_.pairing, in_.remote, stopSource_.get_token(),
                        retry_,       sink};
    for (const SyncOp* op : deletions) {
        if (stopped())
            break;
        deliver(OpStarted{*op});
        OpOutcome outcome = carryOut(ctx, *op);
        finishOperation(outcome);
    }
    if (stopped())
        throw CancelledError();
}

SyncReport Execution::report(SyncStatus status) const {
    SyncReport report;
    report.pairingId = in_.pairing.pairingId;
    report.startedAtMs = in_.nowMs;
    report.durationMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - started_)
                            .count();
    report.filesTransferred = filesTransferred_;
    report.bytesTransferred = bytesTransferred_;
    report.filesDeleted = filesDeleted_;
    report.status = status;
    report.failures = failures_;
    report.conflicts = conflicts_;
    report.notes = in_.notes;
    return report;
}

void Execution::run() {
    started_ = std::chrono::steady_clock::now();
    SyncReport result;
    try {
        execute();
        result = report(failures_.empty() ? SyncStatus::ok : SyncStatus::partial);
    } catch (...) {
        if (consumerError_)
            std::rethrow_exception(consumerError_);
        if (stopped())
            throw CancelledError();
        // A failure outside any single operation fails the execution as a
        // whole; the operations' failures so far stay in the report.
        result = report(SyncStatus::failed);
        result.failures.push_back(FileFailure{"", errorText(std::current_exception()),
                                              failureCategoryOf(std::current_exception())});
    }
    if (consumerError_)
        std::rethrow_exception(consumerError_);
    const bool delivered = deliver(CycleCompleted{std::move(result)});
    if (consumerError_)
        std::rethrow_exception(consumerError_);
    if (!delivered)
        throw CancelledError();
}

}  // namespace

void Executor::apply(const Input& input, const SyncEventConsumer& consumer, std::stop_token stop,
                     const RetryPolicy& retry) {
    Execution execution(input, consumer, std::move(stop), retry);
    execution.run();
}

}  // namespace wendlemark
