// What one operation of the executor works with, and the operations
// themselves, one file per kind. Private to the executor.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <stop_token>
#include <string>

#include "apply/executor.h"
#include "apply/local_folder.h"
#include "index/index_entry.h"
#include "model/sync_report.h"

namespace wendlemark::apply_detail {

// Where an operation's events, index writes and conflict records go: on the
// run thread straight to the consumer and the store, from a transfer thread
// through the executor's mailbox. writeIndex returns once the write is done
// and throws what the store threw.
class OpSink {
public:
    virtual ~OpSink() = default;
    virtual void event(SyncEvent event) = 0;
    virtual void writeIndex(const std::function<void(IndexStore&)>& write) = 0;
    virtual void conflictMade(ConflictRecord record) = 0;
};

struct OpContext {
    RemoteProvider& provider;
    const LocalFolder& folder;
    const PairingConfig& pairing;
    const RemoteMap& remote;
    std::stop_token stop;
    const RetryPolicy& retry;
    OpSink& sink;

    bool isTransient(const std::exception& error) const { return provider.isTransientError(error); }
    std::function<bool(const std::exception&)> transientTest() const {
        return [this](const std::exception& error) { return isTransient(error); };
    }
    void upsert(IndexEntry row) const {
        sink.writeIndex([&](IndexStore& index) { index.upsert(pairing.pairingId, row); });
    }
    void removeRow(const std::string& relPath) const {
        sink.writeIndex([&](IndexStore& index) { index.remove(pairing.pairingId, relPath); });
    }
};

inline std::int64_t wallClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Counts the bytes of one attempt and reports each further mebibyte.
class ProgressMeter {
public:
    ProgressMeter(const SyncOp& op, OpSink& sink) : op_(op), sink_(sink) {}
    void update(std::int64_t bytesSoFar) {
        if (bytesSoFar - mark_ >= Executor::kProgressStep) {
            mark_ = bytesSoFar;
            sink_.event(OpProgress{op_, bytesSoFar});
        }
    }

private:
    const SyncOp& op_;
    OpSink& sink_;
    std::int64_t mark_ = 0;
};

// One attempt each; they throw on failure and write no index row.
// Uploads the local file at relPath to the same remote path and returns the
// row that records it.
IndexEntry uploadOnce(const OpContext& ctx, const SyncOp& op, const std::string& relPath);
// Downloads relPath into place and returns the row that records it.
IndexEntry downloadOnce(const OpContext& ctx, const SyncOp& op, const std::string& relPath);

// Whole operations, retried as the provider's classification allows; each
// writes its index rows and throws the last attempt's error on failure.
void runUpload(const OpContext& ctx, const SyncOp& op);
void runDownload(const OpContext& ctx, const SyncOp& op);
void runConflict(const OpContext& ctx, const SyncOp& op);
void runDeleteRemote(const OpContext& ctx, const SyncOp& op);
void runDeleteLocal(const OpContext& ctx, const SyncOp& op);

}  // namespace wendlemark::apply_detail
