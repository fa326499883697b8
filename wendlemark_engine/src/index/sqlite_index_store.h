#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "index/index_store.h"

namespace wendlemark {

namespace sqlite {
class Database;
class Statement;
}  // namespace sqlite

// The sync index in its own SQLite file ("sync_index.db"), shared by every
// pairing. Each write is one statement that commits on its own; the file runs
// in WAL mode with synchronous=NORMAL, so a commit costs no fsync and a first
// run of many files does not spend its time in commits, while a crash still
// keeps every row that committed before the last checkpoint's sync point.
//
// A store belongs to the thread that opened it. Several stores (one per run,
// plus short openings on the main thread) may have the file open at once;
// each waits up to 5 s for another connection's lock before a statement fails.
// writeBatch and the marks of unfinished uploads group their statements into
// transactions.
//
// Beside the rows, the file holds the uploads this device began and was not
// seen to finish (table unfinished_upload, created when missing, so files of
// earlier versions open unchanged).
class SqliteIndexStore final : public IndexStore {
public:
    // Opens the file, creating it and the table when missing. Throws
    // SqliteError (extended code, message) when it cannot.
    explicit SqliteIndexStore(const std::string& path);
    ~SqliteIndexStore() override;
    SqliteIndexStore(const SqliteIndexStore&) = delete;
    SqliteIndexStore& operator=(const SqliteIndexStore&) = delete;

    // Every row of the pairing, keyed by relative path. A value of the wrong
    // type fails the whole call (SqliteError, SQLITE_MISMATCH).
    IndexMap loadAll(std::string_view pairingId) override;
    // The same rows, streamed from the statement; a wrong-typed value fails
    // the call there, after the rows before it were handed over.
    void loadEach(std::string_view pairingId,
                  const std::function<void(const IndexEntry&)>& visit) override;
    // Inserts the row or replaces its five other columns.
    void upsert(std::string_view pairingId, const IndexEntry& entry) override;
    void remove(std::string_view pairingId, std::string_view relPath) override;
    // One transaction: either every row is written or, when a statement
    // fails, none (the error passes on after the rollback).
    void writeBatch(std::string_view pairingId, const std::vector<IndexEntry>& upserts,
                    const std::vector<std::string>& removals) override;
    void removeAllForPairing(std::string_view pairingId) override;
    // One transaction with a sync of the log before it returns (synchronous
    // FULL for that commit): the marks survive a power cut too, and a run
    // pays for one sync however many files it uploads.
    void markUploadsStarting(std::string_view pairingId,
                             const std::vector<UnfinishedUpload>& uploads) override;
    std::vector<UnfinishedUpload> loadUnfinishedUploads(std::string_view pairingId) override;
    void forgetUnfinishedUploads(std::string_view pairingId,
                                 const std::vector<std::string>& relPaths) override;
    // Every row of these pairings, all or nothing: one commit for the lot,
    // where one per pairing would dominate clearing hundreds of them.
    void removeAllForPairings(const std::vector<std::string>& pairingIds);
    // Closes the connection; closing twice does nothing. Any later call fails
    // with SqliteError (SQLITE_MISUSE).
    void close() override;

    bool isOpen() const noexcept;

private:
    sqlite::Statement& statement(std::unique_ptr<sqlite::Statement>& slot, std::string_view sql);

    std::unique_ptr<sqlite::Database> db_;
    std::unique_ptr<sqlite::Statement> loadAll_;
    std::unique_ptr<sqlite::Statement> upsert_;
    std::unique_ptr<sqlite::Statement> remove_;
    std::unique_ptr<sqlite::Statement> removeAll_;
    std::unique_ptr<sqlite::Statement> markUpload_;
    std::unique_ptr<sqlite::Statement> loadUploads_;
    std::unique_ptr<sqlite::Statement> forgetUpload_;
    std::unique_ptr<sqlite::Statement> removeAllUploads_;
};

}  // namespace wendlemark
