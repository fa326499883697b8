#include "index/sqlite_index_store.h"

#include <sqlite3.h>

#include <chrono>
#include <thread>
#include <vector>

#include "util/errors.h"
#include "util/sqlite.h"

namespace wendlemark {
namespace {

constexpr std::string_view kCreateTable =
    "CREATE TABLE IF NOT EXISTS sync_index (\n"
    "  pairing_id TEXT NOT NULL,\n"
    "  rel_path TEXT NOT NULL,\n"
    "  local_size INTEGER NOT NULL,\n"
    "  local_mtime_ms INTEGER NOT NULL, -- stores microseconds for migration compatibility\n"
    "  content_hash TEXT,\n"
    "  remote_ref TEXT,\n"
    "  last_synced_at_ms INTEGER NOT NULL,\n"
    "  PRIMARY KEY (pairing_id, rel_path)\n"
    ")";

// A table of its own: a row of sync_index is a synchronised state, which an
// upload that did not finish is not, and a new file has no row at all.
constexpr std::string_view kCreateUnfinishedUploads =
    "CREATE TABLE IF NOT EXISTS unfinished_upload (\n"
    "  pairing_id TEXT NOT NULL,\n"
    "  rel_path TEXT NOT NULL,\n"
    "  local_size INTEGER NOT NULL,\n"
    "  base_ref TEXT,\n"
    "  PRIMARY KEY (pairing_id, rel_path)\n"
    ")";

constexpr std::string_view kMarkUpload =
    "INSERT INTO unfinished_upload (pairing_id, rel_path, local_size, base_ref) "
    "VALUES (?, ?, ?, ?) ON CONFLICT(pairing_id, rel_path) DO UPDATE SET "
    "local_size = CASE WHEN base_ref IS excluded.base_ref "
    "THEN max(local_size, excluded.local_size) ELSE excluded.local_size END, "
    "base_ref = excluded.base_ref";

constexpr std::string_view kLoadUploads =
    "SELECT rel_path, local_size, base_ref FROM unfinished_upload WHERE pairing_id = ?";

constexpr std::string_view kForgetUpload =
    "DELETE FROM unfinished_upload WHERE pairing_id = ? AND rel_path = ?";

constexpr std::string_view kRemoveAllUploads = "DELETE FROM unfinished_upload WHERE pairing_id = ?";

constexpr std::string_view kLoadAll =
    "SELECT rel_path, local_size, local_mtime_ms, content_hash, remote_ref, last_synced_at_ms "
    "FROM sync_index WHERE pairing_id = ?";

constexpr std::string_view kUpsert =
    "INSERT INTO sync_index (pairing_id, rel_path, local_size, local_mtime_ms, content_hash, "
    "remote_ref, last_synced_at_ms) VALUES (?, ?, ?, ?, ?, ?, ?) "
    "ON CONFLICT(pairing_id, rel_path) DO UPDATE SET local_size=excluded.local_size, "
    "local_mtime_ms=excluded.local_mtime_ms, content_hash=excluded.content_hash, "
    "remote_ref=excluded.remote_ref, last_synced_at_ms=excluded.last_synced_at_ms";

constexpr std::string_view kRemove = "DELETE FROM sync_index WHERE pairing_id = ? AND rel_path = ?";

constexpr std::string_view kRemoveAll = "DELETE FROM sync_index WHERE pairing_id = ?";

// Resets a cached statement however the call ends, so that a failed or
// abandoned query never keeps a read transaction (and with it a lock, or a
// WAL snapshot that blocks checkpoints) open.
class ResetOnExit {
public:
    explicit ResetOnExit(sqlite::Statement& st) : st_(st) {}
    ~ResetOnExit() { st_.reset(); }
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;

private:
    sqlite::Statement& st_;
};

// Switching a file to WAL takes an exclusive lock. When two connections open
// a new file at the same moment, each holds a shared lock while it waits for
// the exclusive one; SQLite breaks that deadlock by answering one of them
// SQLITE_BUSY at once, without its busy handler. That one tries again within
// the usual busy timeout: once the other has switched the file, the pragma
// finds WAL already set and needs no exclusive lock.
void switchToWal(sqlite::Database& db) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(sqlite::kBusyTimeoutMs);
    for (;;) {
        try {
            db.exec("PRAGMA journal_mode = WAL");  // throw SqliteError
            return;
        } catch (const SqliteError& e) {
            if (e.primaryCode() != SQLITE_BUSY || Clock::now() >= deadline)
                throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace

SqliteIndexStore::SqliteIndexStore(const std::string& path)
    : db_(std::make_unique<sqlite::Database>(path)) {
    // WAL lets readers go on while a run writes, and with synchronous=NORMAL a
    // commit appends to the log without an fsync. journal_mode persists in the
    // file; synchronous is per connection, so every opener sets both.
    switchToWal(*db_);
    db_->exec("PRAGMA synchronous = NORMAL");
    db_->exec(kCreateTable);
    db_->exec(kCreateUnfinishedUploads);
}

SqliteIndexStore::~SqliteIndexStore() {
    close();
}

bool SqliteIndexStore::isOpen() const noexcept {
    return db_ && db_->isOpen();
}

void SqliteIndexStore::close() {
    // Statements first: a connection with live statements would stay open as
    // a zombie until they are finalized.
    loadAll_.reset();
    upsert_.reset();
    remove_.reset();
    removeAll_.reset();
    markUpload_.reset();
    loadUploads_.reset();
    forgetUpload_.reset();
    removeAllUploads_.reset();
    if (db_)
        db_->close();
}

sqlite::Statement& SqliteIndexStore::statement(std::unique_ptr<sqlite::Statement>& slot,
                                               std::string_view sql) {
    if (!isOpen())
        throw SqliteError(SQLITE_MISUSE, "the index store is closed", std::string(sql));
    if (!slot)
        slot = std::make_unique<sqlite::Statement>(*db_, sql);  // throw SqliteError
    return *slot;
}

IndexMap SqliteIndexStore::loadAll(std::string_view pairingId) {
    sqlite::Statement& st = statement(loadAll_, kLoadAll);
    ResetOnExit reset(st);
    st.bind(1, pairingId);
    // Rows first, then the map at its final size: growing the map row by row
    // rehashes it again and again, which costs more than the query itself.
    std::vector<IndexEntry> entries;
    while (st.step()) {  // throw SqliteError
        IndexEntry& entry = entries.emplace_back();
        entry.relPath = st.requireText(0);
        entry.localSize = st.requireInt64(1);
        entry.localMtime = st.requireInt64(2);
        entry.contentHash = st.optionalText(3);
        entry.remoteRef = st.optionalText(4);
        entry.lastSyncedAtMs = st.requireInt64(5);
    }
    IndexMap rows;
    rows.reserve(entries.size());
    for (IndexEntry& entry : entries) {
        std::string key = entry.relPath;
        rows.insert_or_assign(std::move(key), std::move(entry));
    }
    return rows;
}

void SqliteIndexStore::loadEach(std::string_view pairingId,
                                const std::function<void(const IndexEntry&)>& visit) {
    sqlite::Statement& st = statement(loadAll_, kLoadAll);
    ResetOnExit reset(st);
    st.bind(1, pairingId);
    IndexEntry entry;
    while (st.step()) {  // throw SqliteError
        entry.relPath = st.requireText(0);
        entry.localSize = st.requireInt64(1);
        entry.localMtime = st.requireInt64(2);
        entry.contentHash = st.optionalText(3);
        entry.remoteRef = st.optionalText(4);
        entry.lastSyncedAtMs = st.requireInt64(5);
        visit(entry);
    }
}

void SqliteIndexStore::upsert(std::string_view pairingId, const IndexEntry& entry) {
    sqlite::Statement& st = statement(upsert_, kUpsert);
    ResetOnExit reset(st);
    st.bind(1, pairingId)
        .bind(2, entry.relPath)
        .bind(3, entry.localSize)
        .bind(4, entry.localMtime)
        .bind(5, entry.contentHash)
        .bind(6, entry.remoteRef)
        .bind(7, entry.lastSyncedAtMs);
    st.run();  // throw SqliteError
}

void SqliteIndexStore::writeBatch(std::string_view pairingId,
                                  const std::vector<IndexEntry>& upserts,
                                  const std::vector<std::string>& removals) {
    if (upserts.empty() && removals.empty())
        return;
    if (!isOpen())
        throw SqliteError(SQLITE_MISUSE, "the index store is closed", "BEGIN IMMEDIATE");
    sqlite::inTransaction(
        *db_,
        [&] {
            for (const IndexEntry& entry : upserts)
                upsert(pairingId, entry);
            for (const std::string& relPath : removals)
                remove(pairingId, relPath);
        },
        sqlite::TransactionMode::immediate);  // throw SqliteError
}

void SqliteIndexStore::removeAllForPairings(const std::vector<std::string>& pairingIds) {
    if (pairingIds.empty())
        return;
    if (!isOpen())
        throw SqliteError(SQLITE_MISUSE, "the index store is closed", "BEGIN IMMEDIATE");
    sqlite::inTransaction(
        *db_,
        [&] {
            for (const std::string& id : pairingIds)
                removeAllForPairing(id);
        },
        sqlite::TransactionMode::immediate);  // throw SqliteError
}

void SqliteIndexStore::remove(std::string_view pairingId, std::string_view relPath) {
    sqlite::Statement& st = statement(remove_, kRemove);
    ResetOnExit reset(st);
    st.bind(1, pairingId).bind(2, relPath);
    st.run();  // throw SqliteError
}

void SqliteIndexStore::markUploadsStarting(std::string_view pairingId,
                                           const std::vector<UnfinishedUpload>& uploads) {
    if (uploads.empty())
        return;
    if (!isOpen())
        throw SqliteError(SQLITE_MISUSE, "the index store is closed", "BEGIN IMMEDIATE");
    // The transfers start right after this returns: the marks must be on
    // the disk by then, not only in the log's pages in memory.
    db_->exec("PRAGMA synchronous = FULL");
    try {
        sqlite::inTransaction(
            *db_,
            [&] {
                sqlite::Statement& st = statement(markUpload_, kMarkUpload);
                for (const UnfinishedUpload& upload : uploads) {
                    ResetOnExit reset(st);
                    st.bind(1, pairingId)
                        .bind(2, upload.relPath)
                        .bind(3, upload.localSize)
                        .bind(4, upload.baseRef);
                    st.run();  // throw SqliteError
                }
            },
            sqlite::TransactionMode::immediate);  // throw SqliteError
    } catch (...) {
        db_->exec("PRAGMA synchronous = NORMAL");
        throw;
    }
    db_->exec("PRAGMA synchronous = NORMAL");
}

std::vector<UnfinishedUpload> SqliteIndexStore::loadUnfinishedUploads(std::string_view pairingId) {
    sqlite::Statement& st = statement(loadUploads_, kLoadUploads);
    ResetOnExit reset(st);
    st.bind(1, pairingId);
    std::vector<UnfinishedUpload> out;
    while (st.step()) {  // throw SqliteError
        UnfinishedUpload& upload = out.emplace_back();
        upload.relPath = st.requireText(0);
        upload.localSize = st.requireInt64(1);
        upload.baseRef = st.optionalText(2);
    }
    return out;
}

void SqliteIndexStore::forgetUnfinishedUploads(std::string_view pairingId,
                                               const std::vector<std::string>& relPaths) {
    if (relPaths.empty())
        return;
    if (!isOpen())
        throw SqliteError(SQLITE_MISUSE, "the index store is closed", "BEGIN IMMEDIATE");
    sqlite::inTransaction(
        *db_,
        [&] {
            sqlite::Statement& st = statement(forgetUpload_, kForgetUpload);
            for (const std::string& relPath : relPaths) {
                ResetOnExit reset(st);
                st.bind(1, pairingId).bind(2, relPath);
                st.run();  // throw SqliteError
            }
        },
        sqlite::TransactionMode::immediate);  // throw SqliteError
}

void SqliteIndexStore::removeAllForPairing(std::string_view pairingId) {
    {
        sqlite::Statement& st = statement(removeAll_, kRemoveAll);
        ResetOnExit reset(st);
        st.bind(1, pairingId);
        st.run();  // throw SqliteError
    }
    // A pairing's marks go with its rows.
    sqlite::Statement& st = statement(removeAllUploads_, kRemoveAllUploads);
    ResetOnExit reset(st);
    st.bind(1, pairingId);
    st.run();  // throw SqliteError
}

}  // namespace wendlemark
