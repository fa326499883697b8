#include "apply/executor.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <utility>
#include <variant>

#include "apply/op_context_p.h"
#include "provider/upload_token.h"
#include "util/errors.h"
#include "util/thread_pool.h"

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
// The tokens that a folder's listing gave for files uploaded there, to
// replace what their rows recorded from the uploads themselves.
struct TokenReadBack {
    std::vector<IndexEntry> rows;
};
// What a transfer thread hands to the run thread.
using Message = std::variant<SyncEvent, OpOutcome, TokenReadBack>;

// How long a stopped run may still spend reading back the tokens of the
// uploads it finished.
constexpr std::chrono::milliseconds kStopReadBackGrace{2000};

// Downloads are made durable (fsync) and moved into place by threads of
// their own, so that a transfer thread goes on to its next file instead of
// waiting for the disk. On a journalling file system each fsync mostly waits
// for a journal commit and a flush of the disk's cache, and fsyncs that wait
// at the same time share them: several committing threads make the wait per
// file smaller, not only hidden.
constexpr int kCommitThreads = 8;
// Fetched downloads waiting for a committing thread, at most: each holds two
// descriptors, and a transfer thread far ahead of the disk gains nothing.
constexpr std::size_t kMaxAwaitingCommit = 32;

// Makes the fetched download of `outcome` durable and moves it over its
// target; on failure (or once the run is stopped) the temporary file goes,
// and with it the row, since the target is as it was.
void commitDownload(OpOutcome& outcome, bool stopped) noexcept {
    std::unique_ptr<LocalFolder::Download> download = std::move(outcome.effects.awaitingCommit);
    if (!download)
        return;
    const auto forget = [&outcome] {
        outcome.effects.index.clear();
        outcome.effects.bytesMoved = 0;
    };
    if (stopped) {
        outcome.cancelled = true;
        forget();
        return;
    }
    try {
        download->commit();  // throw FileSystemError
    } catch (...) {
        outcome.error = errorText(std::current_exception());
        outcome.category = failureCategoryOf(std::current_exception());
        forget();
    }
}

// The folder an operation uploads into, if any.
std::optional<std::string> uploadFolderOf(const SyncOp& op) {
    if (op.kind == OpKind::upload)
        return folderOfRelPath(op.relPath);
    if (op.kind == OpKind::conflict && op.conflictRelPath)
        return folderOfRelPath(*op.conflictRelPath);
    return std::nullopt;
}

// The rows of what the operation uploaded: the file itself, or a
// conflict's copy (whose other row records a download).
std::vector<IndexEntry> uploadedRows(const SyncOp& op, const OpEffects& effects) {
    const std::string& uploaded =
        op.kind == OpKind::conflict && op.conflictRelPath ? *op.conflictRelPath : op.relPath;
    std::vector<IndexEntry> rows;
    for (const apply_detail::IndexChange& change : effects.index) {
        if (change.upsert && change.relPath == uploaded)
            rows.push_back(*change.upsert);
    }
    return rows;
}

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
    void markUploads();
    // The marks of the uploads that completed, and of those new in this run
    // that never started, in one commit.
    void unmarkSettledUploads() noexcept;
    std::size_t startWorkers(std::vector<PooledThread>& threads, const LocalFolder& folder);
    void startCommitters(std::vector<PooledThread>& threads) noexcept;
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
    // Hands a fetched download to the committing threads (or commits it
    // here when there are none), then its outcome goes to the run thread.
    void handOverDownload(OpOutcome outcome);
    void commitLoop() noexcept;
    void uploadEnded(const SyncOp& op, std::vector<IndexEntry> uploaded);
    void readBack(const std::string& folder, std::vector<IndexEntry> rows);
    std::vector<IndexEntry> listedTokens(const std::string& folder,
                                         const std::vector<IndexEntry>& rows, std::stop_token stop,
                                         const RetryPolicy& retry);
    // --- run thread, after the transfer threads
    void readBackAfterStop();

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
    std::vector<std::string> finishedUploads_;

    // Shared with the transfer threads, under mutex_.
    std::mutex mutex_;
    std::condition_variable wakeup_;
    std::vector<const SyncOp*> transfers_;
    std::size_t nextTransfer_ = 0;
    std::deque<Message> inbox_;
    std::size_t activeWorkers_ = 0;  // transfer and committing threads
    std::size_t activeTransfers_ = 0;
    // Fetched downloads for the committing threads, and how many of those run.
    std::deque<OpOutcome> awaitingCommit_;
    std::size_t committers_ = 0;
    // Work for the committing threads; room in their queue for the transfer threads.
    std::condition_variable commitWork_;
    std::condition_variable_any commitRoom_;
    // Where uploads do not return the listed token: per folder, the uploads
    // into it that have not ended yet, and the rows of those that succeeded.
    struct FolderUploads {
        std::size_t pending = 0;
        std::vector<IndexEntry> rows;
    };
    std::map<std::string, FolderUploads> uploadsByFolder_;
    bool readsBackTokens_ = false;  // set before the transfer threads start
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
                if (change.finishesUpload)
                    finishedUploads_.push_back(change.relPath);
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
            for (OpOutcome* outcome : group) {
                outcome->rowsWritten = true;
                for (const apply_detail::IndexChange& change : outcome->effects.index) {
                    if (change.upsert && change.finishesUpload)
                        finishedUploads_.push_back(change.relPath);
                }
            }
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
    } else if (auto* tokens = std::get_if<TokenReadBack>(&message)) {
        for (const IndexEntry& row : tokens->rows) {
            try {
                in_.index.upsert(in_.pairing.pairingId, row);
            } catch (...) {
                // The row the upload wrote stays: it records the file, only
                // with the upload's own token.
            }
        }
    }
}

// Called once for every transfer that has ended, after its outcome was
// posted: the rows that the read-back corrects are already on their way
// to the index.
void Execution::uploadEnded(const SyncOp& op, std::vector<IndexEntry> uploaded) {
    const std::optional<std::string> folder = uploadFolderOf(op);
    if (!folder)
        return;
    std::vector<IndexEntry> due;
    {
        std::lock_guard lock(mutex_);
        const auto it = uploadsByFolder_.find(*folder);
        if (it == uploadsByFolder_.end())
            return;  // the provider's uploads return the listed token
        for (IndexEntry& row : uploaded)
            it->second.rows.push_back(std::move(row));
        if (--it->second.pending > 0)
            return;
        due = std::move(it->second.rows);
        uploadsByFolder_.erase(it);
    }
    if (!due.empty())
        readBack(*folder, std::move(due));
}

// The rows among `rows` whose token the folder's listing corrects; none
// when the listing fails.
std::vector<IndexEntry> Execution::listedTokens(const std::string& folder,
                                                const std::vector<IndexEntry>& rows,
                                                std::stop_token stop, const RetryPolicy& retry) {
    const std::map<std::string, RemoteEntry> listed = byRelPath(withRetry(
        [&] { return in_.provider.listFolder(folder, stop); },
        [this](const std::exception& error) { return in_.provider.isTransientError(error); }, stop,
        retry));  // throw
    std::vector<IndexEntry> corrected;
    for (const IndexEntry& row : rows) {
        std::optional<std::string> token = recordedToken(
            UploadedFile{row.relPath, row.localSize, row.contentHash, row.remoteRef}, listed);
        if (token == row.remoteRef)
            continue;
        IndexEntry fixed = row;
        fixed.remoteRef = std::move(token);
        corrected.push_back(std::move(fixed));
    }
    return corrected;
}

// One listing of the folder once every upload into it has ended, instead of
// a question per file. A listing that fails leaves the upload's own tokens
// in the rows; one cut short by a stop leaves the rows to readBackAfterStop.
void Execution::readBack(const std::string& folder, std::vector<IndexEntry> rows) {
    std::vector<IndexEntry> corrected;
    try {
        corrected = listedTokens(folder, rows, stopSource_.get_token(), retry_);
    } catch (...) {
        if (stopped()) {
            std::lock_guard lock(mutex_);
            std::vector<IndexEntry>& left = uploadsByFolder_[folder].rows;
            left.insert(left.end(), std::make_move_iterator(rows.begin()),
                        std::make_move_iterator(rows.end()));
        }
        return;
    }
    if (!corrected.empty())
        post(TokenReadBack{std::move(corrected)});
}

// A stopped run keeps what its finished uploads stored, so it reads back
// the folders of those uploads whose listing did not happen yet (the other
// uploads into them never ended): one listing each, within a short grace
// and without retries, so that stopping stays prompt. Runs on the run
// thread once every transfer thread has ended.
void Execution::readBackAfterStop() {
    std::map<std::string, FolderUploads> left;
    {
        std::lock_guard lock(mutex_);
        left.swap(uploadsByFolder_);
    }
    std::stop_source grace;
    std::jthread timer([&grace](std::stop_token done) {
        std::mutex m;
        std::condition_variable_any wakeup;
        std::unique_lock lock(m);
        wakeup.wait_for(lock, done, kStopReadBackGrace, [] { return false; });
        grace.request_stop();
    });
    RetryPolicy once;
    once.maxAttempts = 1;
    for (auto& [folder, uploads] : left) {
        if (uploads.rows.empty())
            continue;
        if (grace.stop_requested())
            break;
        try {
            TokenReadBack tokens{listedTokens(folder, uploads.rows, grace.get_token(), once)};
            Message message(std::move(tokens));
            handle(message);
        } catch (...) {
            // The upload's own tokens stay.
        }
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
        if (outcome.effects.awaitingCommit) {
            handOverDownload(std::move(outcome));
            continue;
        }
        try {
            std::vector<IndexEntry> uploaded;
            if (readsBackTokens_)
                uploaded = uploadedRows(*op, outcome.effects);
            post(std::move(outcome));
            if (readsBackTokens_)
                uploadEnded(*op, std::move(uploaded));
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
        --activeTransfers_;
    }
    wakeup_.notify_one();
    commitWork_.notify_all();
}

void Execution::handOverDownload(OpOutcome outcome) {
    {
        std::unique_lock lock(mutex_);
        if (committers_ > 0) {
            // A stop lets the download go at once: the committing thread
            // drops it.
            commitRoom_.wait(lock, stopSource_.get_token(),
                             [this] { return awaitingCommit_.size() < kMaxAwaitingCommit; });
            try {
                awaitingCommit_.push_back(std::move(outcome));
                lock.unlock();
                commitWork_.notify_one();
                return;
            } catch (...) {
                // Out of memory for the queue: committed here instead.
            }
        }
    }
    commitDownload(outcome, stopped());
    try {
        post(std::move(outcome));
    } catch (...) {
        // Only memory can fail here.
    }
}

// The download's row reaches the run thread only once the file is durable
// and in place, as when the transfer thread committed it: a crash at any
// point leaves the target either as it was or complete, and never a row
// for a file that is not there.
void Execution::commitLoop() noexcept {
    for (;;) {
        std::optional<OpOutcome> outcome;
        {
            std::unique_lock lock(mutex_);
            commitWork_.wait(lock,
                             [this] { return !awaitingCommit_.empty() || activeTransfers_ == 0; });
            if (awaitingCommit_.empty())
                break;
            outcome.emplace(std::move(awaitingCommit_.front()));
            awaitingCommit_.pop_front();
        }
        commitRoom_.notify_one();
        commitDownload(*outcome, stopped());
        try {
            post(std::move(*outcome));
        } catch (...) {
            // Only memory can fail here.
        }
    }
    {
        std::lock_guard lock(mutex_);
        --activeWorkers_;
    }
    wakeup_.notify_one();
}

// Started after the transfer threads, which commit their downloads
// themselves while no committing thread runs.
void Execution::startCommitters(std::vector<PooledThread>& threads) noexcept {
    std::size_t downloads = 0;
    for (const SyncOp* op : transfers_)
        downloads += op->kind == OpKind::download ? 1 : 0;
    const std::size_t count = std::min(static_cast<std::size_t>(kCommitThreads), downloads);
    for (std::size_t i = 0; i < count; ++i) {
        {
            std::lock_guard lock(mutex_);
            ++activeWorkers_;
        }
        try {
            threads.emplace_back("commit", [this] { commitLoop(); });
        } catch (...) {
            std::lock_guard lock(mutex_);
            --activeWorkers_;
            return;  // fewer committing threads only mean longer waits
        }
        std::lock_guard lock(mutex_);
        ++committers_;
    }
}

std::size_t Execution::startWorkers(std::vector<PooledThread>& threads, const LocalFolder& folder) {
    const int lanes = std::clamp(in_.concurrency, 1, Executor::kMaxConcurrency);
    const int perLane = std::clamp(in_.provider.transfersPerLane(), 1, 2);
    const std::size_t count =
        std::min(static_cast<std::size_t>(lanes * perLane), transfers_.size());
    threads.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        {
            std::lock_guard lock(mutex_);
            ++activeWorkers_;
            ++activeTransfers_;
        }
        try {
            threads.emplace_back("transfer", [this, &folder] { transferLoop(folder); });
        } catch (...) {
            {
                std::lock_guard lock(mutex_);
                --activeWorkers_;
                --activeTransfers_;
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
    readsBackTokens_ = !in_.provider.uploadReturnsListedToken();
    if (readsBackTokens_) {
        for (const SyncOp* op : transfers_) {
            if (const auto into = uploadFolderOf(*op))
                ++uploadsByFolder_[*into].pending;
        }
    }

    if (!transfers_.empty()) {
        markUploads();  // throw SqliteError: no transfer starts unmarked
        std::vector<PooledThread> threads;
        startWorkers(threads, folder);  // throw std::system_error when none starts
        startCommitters(threads);
        dispatchUntilWorkersEnd();
        for (PooledThread& thread : threads)
            thread.join();
        unmarkSettledUploads();
        if (outsideError_)
            std::rethrow_exception(outsideError_);
        if (readsBackTokens_ && stopped())
            readBackAfterStop();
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

void Execution::markUploads() {
    std::vector<UnfinishedUpload> marks;
    marks.reserve(in_.uploadMarks.size());
    for (const PlannedUpload& planned : in_.uploadMarks)
        marks.push_back(planned.upload);
    in_.index.markUploadsStarting(in_.pairing.pairingId, marks);  // throw SqliteError
}

void Execution::unmarkSettledUploads() noexcept {
    try {
        std::vector<std::string> forget = std::move(finishedUploads_);
        PathSet notStarted;
        for (std::size_t i = nextTransfer_; i < transfers_.size(); ++i) {
            const SyncOp& op = *transfers_[i];
            if (op.kind == OpKind::upload)
                notStarted.insert(op.relPath);
            else if (op.kind == OpKind::conflict && op.conflictRelPath)
                notStarted.insert(*op.conflictRelPath);
        }
        for (const PlannedUpload& planned : in_.uploadMarks) {
            if (!planned.markedBefore && notStarted.contains(planned.upload.relPath))
                forget.push_back(planned.upload.relPath);
        }
        in_.index.forgetUnfinishedUploads(in_.pairing.pairingId, forget);
    } catch (...) {
        // Left behind, such a mark speaks for its path only while the row
        // stays as it is and the remote copy is no longer than the file.
    }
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
