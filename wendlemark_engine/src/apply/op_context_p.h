// What one operation of the executor works with, and the operations
// themselves, one file per kind. Private to the executor.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "apply/executor.h"
#include "index/index_entry.h"
#include "local/local_folder.h"
#include "model/sync_report.h"
#include "util/clock.h"

namespace wendlemark::apply_detail {

// Where an operation's progress events go: on the run thread straight to
// the consumer, from a transfer thread through the executor's mailbox.
class OpSink {
public:
    virtual ~OpSink() = default;
    virtual void event(SyncEvent event) = 0;
};

// What an operation leaves for the run thread to record once it has ended,
// whether it succeeded or not: the index rows of every step that changed a
// side (in order; a removal has no entry), and the conflict record once the
// copy is on both sides. The run thread writes the rows before it reports
// the operation, so the index store is only ever touched there, and an
// interrupted run keeps the row of every step that was carried out.
struct IndexChange {
    std::string relPath;
    std::optional<IndexEntry> upsert;  // absent: remove the row
    // The row of an upload that completed: its unfinished mark can go.
    bool finishesUpload = false;
};
struct OpEffects {
    std::vector<IndexChange> index;
    std::optional<ConflictRecord> conflict;
    // The bytes the operation moved, counted where they pass (what an
    // upload's source delivered, what a download wrote), never the plan's
    // sizes: a file may have changed since the scan, and a listing may give
    // no size at all. Only the attempt that succeeded counts.
    std::int64_t bytesMoved = 0;
    // A download whose bytes are all in its temporary file, to be made
    // durable and moved into place before its row (the last upsert) counts;
    // the executor does that off the transfer thread (see executor.cpp).
    std::unique_ptr<LocalFolder::Download> awaitingCommit;

    void upsert(IndexEntry row) {
        std::string path = row.relPath;
        index.push_back(IndexChange{std::move(path), std::move(row)});
    }
    void uploaded(IndexEntry row) {
        std::string path = row.relPath;
        index.push_back(IndexChange{std::move(path), std::move(row), true});
    }
    void remove(std::string relPath) {
        index.push_back(IndexChange{std::move(relPath), std::nullopt});
    }
};

struct OpContext {
    RemoteProvider& provider;
    const LocalFolder& folder;
    const PairingConfig& pairing;
    const RemoteMap& remote;
    std::stop_token stop;
    const RetryPolicy& retry;
    OpSink& sink;

    // The provider decides for the errors it raises; a download that
    // delivered another length than the listing gave is worth another
    // attempt whatever the storage.
    std::function<bool(const std::exception&)> transientTest() const {
        return [this](const std::exception& error) {
            return dynamic_cast<const DownloadSizeError*>(&error) != nullptr ||
                   provider.isTransientError(error);
        };
    }
};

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

// One attempt each; they throw on failure and write no index row. `now`
// is the attempt's time, the lastSyncedAtMs of the row they return.
// Uploads the local file at relPath to the same remote path and returns the
// row that records it, with the bytes sent.
struct Uploaded {
    IndexEntry row;
    std::int64_t bytesSent = 0;
};
Uploaded uploadOnce(const OpContext& ctx, const SyncOp& op, const std::string& relPath,
                    std::int64_t now);
// Downloads relPath into its temporary file, checked against the listed
// size, and finishes writing it; the file is not durable yet and the target
// is not touched.
LocalFolder::Download fetchOnce(const OpContext& ctx, const SyncOp& op, const std::string& relPath);
// The row of relPath once `download` was committed to it.
IndexEntry downloadedRow(const OpContext& ctx, const std::string& relPath,
                         const LocalFolder::Download& download, std::int64_t now);

// Whole operations, retried as the provider's classification allows; each
// leaves its index rows in `effects` and throws the last attempt's error on
// failure (effects of steps carried out before it stay).
void runUpload(const OpContext& ctx, const SyncOp& op, OpEffects& effects);
void runDownload(const OpContext& ctx, const SyncOp& op, OpEffects& effects);
void runConflict(const OpContext& ctx, const SyncOp& op, OpEffects& effects);
void runDeleteRemote(const OpContext& ctx, const SyncOp& op, OpEffects& effects);
void runDeleteLocal(const OpContext& ctx, const SyncOp& op, OpEffects& effects);

}  // namespace wendlemark::apply_detail
