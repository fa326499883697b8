// The sync index on a real file:
// - loadAll of N rows (default 100000) beside the sqlite3 CLI running the
//   same SELECT on the same file;
// - N upserts each committed on its own (the store's way) beside N upserts in
//   one transaction, both in the store's journal settings;
// - for the journal decision, 2000 per-row commits in the store's WAL mode
//   beside the same in SQLite's default rollback journal.
// WENDLEMARK_BENCH_INDEX_ROWS shrinks N.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "index/sqlite_index_store.h"
#include "util/sqlite.h"

namespace fs = std::filesystem;
using namespace wendlemark;

namespace {

constexpr const char* kUpsert =
    "INSERT INTO sync_index (pairing_id, rel_path, local_size, local_mtime_ms, content_hash, "
    "remote_ref, last_synced_at_ms) VALUES (?, ?, ?, ?, ?, ?, ?) "
    "ON CONFLICT(pairing_id, rel_path) DO UPDATE SET local_size=excluded.local_size, "
    "local_mtime_ms=excluded.local_mtime_ms, content_hash=excluded.content_hash, "
    "remote_ref=excluded.remote_ref, last_synced_at_ms=excluded.last_synced_at_ms";

std::vector<IndexEntry> makeRows(long n) {
    std::vector<IndexEntry> rows;
    rows.reserve(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i) {
        char hash[33];
        std::snprintf(hash, sizeof hash, "%032lx", static_cast<unsigned long>(i) * 2654435761UL);
        rows.push_back(
            IndexEntry{"photos/" + std::to_string(i / 1000) + "/IMG_" + std::to_string(i) + ".jpg",
                       1000 + i, 1'700'000'000'000'000 + i * 1000, std::string(hash),
                       "\"etag-" + std::to_string(i) + "\"", 1'700'000'000'000});
    }
    return rows;
}

void freshFile(const fs::path& path) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        fs::remove(path.string() + suffix);
}

// Per-row commits through a plain connection in SQLite's default journal.
double defaultJournalPerRow(const fs::path& path, const std::vector<IndexEntry>& rows, long n) {
    freshFile(path);
    { SqliteIndexStore create(path.string()); }
    sqlite::Database db(path.string());
    db.exec("PRAGMA journal_mode = DELETE");
    auto st = db.prepare(kUpsert);
    return bench::timeIt([&] {
        for (long i = 0; i < n; ++i) {
            const IndexEntry& e = rows[static_cast<std::size_t>(i)];
            st.bind(1, "p")
                .bind(2, e.relPath)
                .bind(3, e.localSize)
                .bind(4, e.localMtime)
                .bind(5, e.contentHash)
                .bind(6, e.remoteRef)
                .bind(7, e.lastSyncedAtMs);
            st.run();
            st.reset();
        }
    });
}

}  // namespace

int main() {
    const char* env = std::getenv("WENDLEMARK_BENCH_INDEX_ROWS");
    const long n = env && *env ? std::strtol(env, nullptr, 10) : 100000;
    const std::string tag = std::to_string(n);
    const fs::path dir = fs::path(bench::scratchDir()) / "index-bench";
    fs::create_directories(dir);
    const std::vector<IndexEntry> rows = makeRows(n);

    // Upserts, each committed on its own.
    const fs::path perRowFile = dir / "per-row.db";
    freshFile(perRowFile);
    const double perRow = [&] {
        SqliteIndexStore store(perRowFile.string());
        return bench::timeIt([&] {
            for (const IndexEntry& e : rows)
                store.upsert("p", e);
        });
    }();

    // The same upserts in one transaction, same journal settings.
    const fs::path oneTxFile = dir / "one-tx.db";
    freshFile(oneTxFile);
    { SqliteIndexStore create(oneTxFile.string()); }
    const double oneTx = [&] {
        sqlite::Database db(oneTxFile.string());
        db.exec("PRAGMA synchronous = NORMAL");
        auto st = db.prepare(kUpsert);
        return bench::timeIt([&] {
            sqlite::inTransaction(db, [&] {
                for (const IndexEntry& e : rows) {
                    st.bind(1, "p")
                        .bind(2, e.relPath)
                        .bind(3, e.localSize)
                        .bind(4, e.localMtime)
                        .bind(5, e.contentHash)
                        .bind(6, e.remoteRef)
                        .bind(7, e.lastSyncedAtMs);
                    st.run();
                    st.reset();
                }
            });
        });
    }();
    bench::report("index_store.upsert_" + tag + "_own_commits_vs_one_transaction", perRow, oneTx,
                  3.0);

    // loadAll beside the CLI's SELECT of the same rows from the same file.
    // Opening the store is timed (the CLI opens the file too); freeing the
    // map is not (the CLI's exit frees nothing).
    std::size_t loaded = 0;
    auto timeLoad = [&] {
        IndexMap loadedRows;
        const double t = bench::timeIt([&] {
            SqliteIndexStore store(perRowFile.string());
            loadedRows = store.loadAll("p");
            store.close();
        });
        loaded = loadedRows.size();
        return t;
    };
    const std::string command =
        "sqlite3 '" + perRowFile.string() +
        "' \"SELECT rel_path, local_size, local_mtime_ms, content_hash, remote_ref, "
        "last_synced_at_ms FROM sync_index WHERE pairing_id = 'p'\" > /dev/null";
    auto timeCli = [&] { return bench::timeCommand(command); };
    timeLoad();
    timeCli();
    const double load = bench::bestOf(5, timeLoad);
    const double cli = bench::bestOf(5, timeCli);
    std::printf("loaded %zu rows\n", loaded);
    bench::report("index_store.loadAll_" + tag + "_rows_vs_sqlite3_cli", load, cli, 1.5);

    // Why WAL: per-row commits in the default rollback journal (an fsync or
    // more per row) beside the store's.
    const long small = n < 2000 ? n : 2000;
    const fs::path walFile = dir / "wal-small.db";
    freshFile(walFile);
    const double wal = [&] {
        SqliteIndexStore store(walFile.string());
        return bench::timeIt([&] {
            for (long i = 0; i < small; ++i)
                store.upsert("p", rows[static_cast<std::size_t>(i)]);
        });
    }();
    const double journal = defaultJournalPerRow(dir / "delete-journal.db", rows, small);
    bench::report(
        "index_store.upsert_" + std::to_string(small) + "_own_commits_wal_vs_default_journal", wal,
        journal, 1.0);
    fs::remove_all(dir);
    return 0;
}
