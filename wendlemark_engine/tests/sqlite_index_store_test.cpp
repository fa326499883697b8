/*
 * Tests the store that keeps one row per pairing and relative path in an SQLite file, together
 * with the marks of uploads that have begun. Each test puts its database in a fresh TempDir and
 * drives the store's methods. Results are read back through the store or through a second, raw
 * sqlite::Database connection to the same file, which also plants wrong values, triggers and locks
 * that the store itself would not produce. Failures surface as SqliteError, and several tests go
 * on using the store afterwards to show that a failed call leaves no statement or transaction
 * open.
 */
#include "index/sqlite_index_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "testkit/testkit.h"
#include "util/errors.h"
#include "util/sqlite.h"

namespace wendlemark {
namespace {

using testkit::TempDir;

IndexEntry entry(std::string relPath, std::int64_t size, std::int64_t mtime,
                 std::optional<std::string> hash, std::optional<std::string> ref,
                 std::int64_t syncedAt) {
    return IndexEntry{std::move(relPath), size, mtime, std::move(hash), std::move(ref), syncedAt};
}

// Counts through a connection of its own, so it sees committed rows only. The where text is pasted
// into the statement as SQL, so callers quote their own text values; the default 1 is true for
// every row.
std::int64_t countRows(const std::string& path, const std::string& where = "1") {
    sqlite::Database db(path);
    auto st = db.prepare("SELECT count(*) FROM sync_index WHERE " + where);
    st.step();
    return st.columnInt64(0);
}

TEST(SqliteIndexStoreTest, RoundTripKeepsNullsAndMicroseconds) {
    TempDir dir;
    const std::string path = (dir / "sync_index.db").string();
    {
        SqliteIndexStore store(path);
        store.upsert("p1", entry("a/b.txt", 12, 1'500'000, std::nullopt, std::nullopt, 1700));
        // The last three digits of this time would be lost if it were cut to milliseconds on the
        // way. The sync time in the last argument is in milliseconds and has three digits fewer.
        store.upsert("p1", entry("c", 0, 1'700'000'000'123'456, std::string(32, 'f'), "W/\"etag\"",
                                 1'700'000'000'123));
        store.close();
        store.close();  // a second close does nothing
    }
    {
        // What is in the file, column by column.
        sqlite::Database db(path);
        // typeof answers with the text "null" for an absent value, which tells a real NULL from an
        // empty string. The time column holds the microsecond value unchanged, although its name
        // ends in _ms.
        auto st = db.prepare(
            "SELECT local_mtime_ms, typeof(content_hash), typeof(remote_ref) FROM sync_index "
            "WHERE pairing_id = 'p1' AND rel_path = 'a/b.txt'");
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.columnInt64(0), 1'500'000);
        EXPECT_EQ(st.columnText(1), "null");
        EXPECT_EQ(st.columnText(2), "null");
    }
    SqliteIndexStore reopened(path);  // an existing file keeps its rows
    const IndexMap rows = reopened.loadAll("p1");
    ASSERT_EQ(rows.size(), 2u);
    const IndexEntry& a = rows.at("a/b.txt");
    EXPECT_EQ(a.relPath, "a/b.txt");
    EXPECT_EQ(a.localSize, 12);
    EXPECT_EQ(a.localMtime, 1'500'000);
    EXPECT_FALSE(a.contentHash);
    EXPECT_FALSE(a.remoteRef);
    EXPECT_EQ(a.lastSyncedAtMs, 1700);
    const IndexEntry& c = rows.at("c");
    EXPECT_EQ(c.localMtime, 1'700'000'000'123'456);
    EXPECT_EQ(c.contentHash, std::string(32, 'f'));
    EXPECT_EQ(c.remoteRef, "W/\"etag\"");
    EXPECT_EQ(c.lastSyncedAtMs, 1'700'000'000'123);
}

TEST(SqliteIndexStoreTest, FileLayoutAndJournalMode) {
    TempDir dir;
    const std::string path = (dir / "sync_index.db").string();
    SqliteIndexStore store(path);
    sqlite::Database db(path);
    std::vector<std::string> columns;
    // In the rows of table_info, column 0 is the position and column 1 the name, so the loop
    // collects the names in table order.
    auto info = db.prepare("PRAGMA table_info(sync_index)");
    while (info.step())
        columns.push_back(info.columnText(1));
    EXPECT_EQ(columns,
              (std::vector<std::string>{"pairing_id", "rel_path", "local_size", "local_mtime_ms",
                                        "content_hash", "remote_ref", "last_synced_at_ms"}));
    std::vector<std::string> objects;
    // The filter hides SQLite's internal objects, such as the indexes it makes by itself for a
    // primary key. An index created by a statement would still show up.
    auto names =
        db.prepare("SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY name");
    while (names.step())
        objects.push_back(names.columnText(0));
    EXPECT_EQ(objects, (std::vector<std::string>{"sync_index", "unfinished_upload"}))
        << "the rows and the marks of unfinished uploads, no other index or object";
    // WAL mode is recorded in the database file, so this second connection reports it without
    // having set it.
    auto mode = db.prepare("PRAGMA journal_mode");
    mode.step();
    EXPECT_EQ(mode.columnText(0), "wal");
}

TEST(SqliteIndexStoreTest, UnfinishedUploadsAreDurableAndLastUntilForgotten) {
    TempDir dir;
    const std::string path = (dir / "sync_index.db").string();
    // Collects the marks into a map, so that the comparisons do not depend on the order in which
    // the store returns them.
    const auto marks = [](IndexStore& store, std::string_view pairing) {
        std::map<std::string, std::pair<std::int64_t, std::optional<std::string>>> out;
        for (const UnfinishedUpload& u : store.loadUnfinishedUploads(pairing))
            out[u.relPath] = {u.localSize, u.baseRef};
        return out;
    };
    using Marks = std::map<std::string, std::pair<std::int64_t, std::optional<std::string>>>;
    {
        SqliteIndexStore store(path);
        store.markUploadsStarting("p1", {{"a.bin", 100, "r1"}, {"new.txt", 5, std::nullopt}});
        store.markUploadsStarting("p2", {{"a.bin", 7, std::nullopt}});
        // Again with the same row's token: the larger size stays; with another
        // token the mark starts afresh.
        store.markUploadsStarting("p1", {{"a.bin", 40, "r1"}, {"new.txt", 3, "r2"}});
        // Under the unchanged token r1, a.bin went from 100 to 40 and stays at 100. new.txt went
        // from no token to r2, so its 5 gives way to 3 although that is smaller.
        EXPECT_EQ(marks(store, "p1"), (Marks{{"a.bin", {100, "r1"}}, {"new.txt", {3, "r2"}}}));
    }
    // Durable: another connection, as after the program was killed.
    SqliteIndexStore store(path);
    EXPECT_EQ(marks(store, "p1"), (Marks{{"a.bin", {100, "r1"}}, {"new.txt", {3, "r2"}}}));

    // Forgetting a path that has no mark is not an error, so callers need not check first.
    store.forgetUnfinishedUploads("p1", {"new.txt", "never-marked"});
    EXPECT_EQ(marks(store, "p1"), (Marks{{"a.bin", {100, "r1"}}}));
    EXPECT_EQ(marks(store, "p2"), (Marks{{"a.bin", {7, std::nullopt}}}));
    // Removing a pairing clears its upload marks as well as its rows; otherwise the marks would
    // outlive the pairing.
    store.removeAllForPairing("p2");
    EXPECT_TRUE(marks(store, "p2").empty());
}

TEST(SqliteIndexStoreTest, UpsertReplacesAndPairingsStayApart) {
    TempDir dir;
    const std::string path = (dir / "sync_index.db").string();
    SqliteIndexStore store(path);
    store.upsert("p1", entry("same", 1, 10, "h1", "r1", 100));
    store.upsert("p1", entry("same", 2, 20, std::nullopt, std::nullopt, 200));
    store.upsert("p1", entry("only-p1", 3, 30, std::nullopt, std::nullopt, 300));
    store.upsert("p2", entry("same", 9, 90, "h9", "r9", 900));

    IndexMap p1 = store.loadAll("p1");
    ASSERT_EQ(p1.size(), 2u);
    EXPECT_EQ(p1.at("same").localSize, 2);
    EXPECT_EQ(p1.at("same").localMtime, 20);
    EXPECT_FALSE(p1.at("same").contentHash) << "the second call's NULL replaces the hash";
    EXPECT_FALSE(p1.at("same").remoteRef);
    // Counted in the file because an IndexMap is keyed by path and would hide a duplicate row.
    EXPECT_EQ(countRows(path, "pairing_id = 'p1' AND rel_path = 'same'"), 1);

    // Removing a path or a pairing without a row does nothing. Of p1's two rows only "same" goes,
    // and p2's row of that name has to survive.
    store.remove("p1", "same");
    store.remove("p1", "never-there");
    store.remove("p3", "same");
    EXPECT_EQ(store.loadAll("p1").size(), 1u);
    ASSERT_EQ(store.loadAll("p2").size(), 1u);
    EXPECT_EQ(store.loadAll("p2").at("same").contentHash, "h9");

    store.removeAllForPairing("p1");
    store.removeAllForPairing("no-such-pairing");
    EXPECT_TRUE(store.loadAll("p1").empty());
    EXPECT_EQ(store.loadAll("p2").size(), 1u);
    EXPECT_TRUE(store.loadAll("p3").empty());
}

// The streamed rows are loadAll's, every column of each, and only the
// pairing's; an entry does not carry a previous row's values over.
TEST(SqliteIndexStoreTest, LoadEachHandsOverTheRowsOfLoadAll) {
    TempDir dir;
    SqliteIndexStore store((dir / "sync_index.db").string());
    store.upsert("p", entry("a", 1, 10, std::string(32, 'a'), "v1", 100));
    store.upsert("p", entry("b/c", 2, 20, std::nullopt, std::nullopt, 200));
    // An empty hash, not an absent one: if loadEach reused an entry without resetting it, or took
    // the one for the other, the comparison with loadAll would fail here or at b/c.
    store.upsert("p", entry("d", 3, 30, std::string(), "v3", 300));
    store.upsert("q", entry("a", 9, 90, std::nullopt, "other", 900));
    const IndexMap all = store.loadAll("p");
    std::size_t seen = 0;
    store.loadEach("p", [&](const IndexEntry& row) {
        ++seen;
        // ASSERT_TRUE returns from the callback only. It keeps at() from throwing on an unknown
        // path, while the walk goes on to the next row.
        ASSERT_TRUE(all.contains(row.relPath)) << row.relPath;
        const IndexEntry& want = all.at(row.relPath);
        EXPECT_EQ(row.localSize, want.localSize);
        EXPECT_EQ(row.localMtime, want.localMtime);
        EXPECT_EQ(row.contentHash, want.contentHash) << row.relPath;
        EXPECT_EQ(row.remoteRef, want.remoteRef) << row.relPath;
        EXPECT_EQ(row.lastSyncedAtMs, want.lastSyncedAtMs);
    });
    // Without this count, a loadEach that skipped rows would pass, because the callback checks
    // just the rows it is given.
    EXPECT_EQ(seen, 3u);
    store.loadEach("none", [](const IndexEntry& row) { ADD_FAILURE() << row.relPath; });
}

TEST(SqliteIndexStoreTest, EmptyTextsAreBoundAsTextNotNull) {
    TempDir dir;
    SqliteIndexStore store((dir / "sync_index.db").string());
    // A default string_view has no data pointer; it must still be '' in SQL,
    // or the NOT NULL pairing id would reject the row.
    store.upsert(std::string_view{}, entry("f", 1, 1, std::string(), std::string(), 1));
    const IndexMap rows = store.loadAll("");
    ASSERT_EQ(rows.size(), 1u);
    // Empty text comes back as an optional that holds an empty string, which is not the same as
    // the nullopt read from a NULL.
    EXPECT_EQ(rows.at("f").contentHash, std::string());
    EXPECT_EQ(rows.at("f").remoteRef, std::string());
}

TEST(SqliteIndexStoreTest, WrongTypedValueFailsLoadAllAndStoreStaysUsable) {
    struct Case {
        const char* column;
        // An SQL literal that is pasted into the UPDATE below, so text carries its own quotes and
        // x'..' is a blob.
        const char* value;
    };
    // TEXT columns turn numbers into text by affinity, so only a blob is the
    // wrong type there; INTEGER columns keep text, reals and blobs as they are.
    const Case cases[] = {
        {"local_size", "'twelve'"}, {"local_mtime_ms", "1.5"}, {"last_synced_at_ms", "x'00'"},
        {"content_hash", "x'2a'"},  {"remote_ref", "x'0102'"}, {"rel_path", "x'62'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        TempDir dir;
        const std::string path = (dir / "sync_index.db").string();
        SqliteIndexStore store(path);
        store.upsert("p", entry("good", 1, 1, std::nullopt, std::nullopt, 1));
        store.upsert("p", entry("bad", 1, 1, std::nullopt, std::nullopt, 1));
        store.upsert("other", entry("fine", 1, 1, std::nullopt, std::nullopt, 1));
        {
            // Goes around the store, whose IndexEntry parameters cannot express a value of the
            // wrong type. The block closes this connection before the store reads.
            sqlite::Database db(path);
            db.exec(std::string("UPDATE sync_index SET ") + c.column + " = " + c.value +
                    " WHERE rel_path = 'bad'");
        }
        try {
            store.loadAll("p");
            ADD_FAILURE() << "loadAll accepted a wrong-typed " << c.column;
        } catch (const SqliteError& e) {
            // SQLite's own column readers convert between types without complaint, so this code
            // depends on the store checking the stored type itself. The message has to name the
            // failing SELECT.
            EXPECT_EQ(e.extendedCode(), SQLITE_MISMATCH);
            EXPECT_NE(std::string(e.what()).find("SELECT rel_path"), std::string::npos) << e.what();
        }
        try {
            store.loadEach("p", [](const IndexEntry&) {});
            ADD_FAILURE() << "loadEach accepted a wrong-typed " << c.column;
        } catch (const SqliteError& e) {
            EXPECT_EQ(e.extendedCode(), SQLITE_MISMATCH);
        }
        // The bad value sits in pairing "p" only, so reading "other" must still work. The write
        // after it would fail or hang if the thrown exception had left a statement or lock behind.
        EXPECT_EQ(store.loadAll("other").size(), 1u);
        store.upsert("other", entry("more", 2, 2, std::nullopt, std::nullopt, 2));
        EXPECT_EQ(store.loadAll("other").size(), 2u);
    }
}

TEST(SqliteIndexStoreTest, OpeningAFailedPathAndUsingAClosedStoreFail) {
    TempDir dir;
    // A regular file stands where the path needs a folder, so the database file can be neither
    // found nor created.
    testkit::writeFile(dir / "plain-file", "x");
    try {
        SqliteIndexStore store((dir / "plain-file" / "sync_index.db").string());
        ADD_FAILURE() << "opened a database below a regular file";
    } catch (const SqliteError& e) {
        EXPECT_EQ(e.primaryCode(), SQLITE_CANTOPEN) << e.what();
    }

    // 4096 bytes of x do not begin with SQLite's file header, so the constructor has to report the
    // file instead of overwriting it.
    testkit::writeFile(dir / "not-a-db", std::string(4096, 'x'));
    EXPECT_THROW(SqliteIndexStore((dir / "not-a-db").string()), SqliteError);

    SqliteIndexStore store((dir / "sync_index.db").string());
    store.close();
    EXPECT_FALSE(store.isOpen());
    try {
        store.loadAll("p");
        ADD_FAILURE() << "a closed store answered";
    } catch (const SqliteError& e) {
        // A closed store answers with an error of the usual type, so callers need no separate
        // check before each call.
        EXPECT_EQ(e.extendedCode(), SQLITE_MISUSE);
    }
}

// A new file that several workers open at the same moment (the first run of
// one pairing beside another pairing's preview): switching it to WAL needs
// an exclusive lock, and SQLite answers one of two openers that both want
// it "database is locked" at once rather than wait.
TEST(SqliteIndexStoreTest, OpenersOfANewFileAtTheSameMomentAllSucceed) {
    TempDir dir;
    constexpr int kRounds = 40;
    constexpr int kOpeners = 4;
    // Whether two openers collide depends on timing, hence many rounds. Each round needs a new
    // file, since the switch to WAL happens only once per file.
    for (int round = 0; round < kRounds; ++round) {
        const std::string path = (dir / ("index-" + std::to_string(round) + ".db")).string();
        // Holds every thread until all four have arrived, so that the constructors run at the same
        // moment. Without it the time taken to start threads would spread them out.
        std::latch go(kOpeners);
        std::atomic<int> opened{0};
        // Each thread writes only its own slot and the slots are read after the joins, so no lock
        // is needed.
        std::vector<std::string> errors(kOpeners);
        std::vector<std::thread> openers;
        for (int i = 0; i < kOpeners; ++i) {
            // i is captured by value because the loop changes it while the threads run.
            openers.emplace_back([&, i] {
                go.arrive_and_wait();
                try {
                    SqliteIndexStore store(path);
                    store.upsert("p" + std::to_string(i),
                                 entry("a", 1, 1, std::nullopt, std::nullopt, 1));
                    ++opened;
                } catch (const std::exception& e) {
                    errors[i] = e.what();
                }
            });
        }
        for (std::thread& t : openers)
            t.join();
        for (const std::string& error : errors)
            ASSERT_EQ(error, "") << "round " << round;
        ASSERT_EQ(opened.load(), kOpeners);
        // Each opener writes under its own pairing id, p0 to p3, so four rows mean that no write
        // was lost.
        EXPECT_EQ(countRows(path), kOpeners);
    }
}

TEST(SqliteIndexStoreSlowTest, WaitsForAnotherWriterThenFailsWithBusyAndStaysUsable) {
    TempDir dir;
    const std::string path = (dir / "sync_index.db").string();
    SqliteIndexStore store(path);
    store.upsert("p", entry("before", 1, 1, std::nullopt, std::nullopt, 1));

    sqlite::Database other(path);
    // IMMEDIATE takes the write lock at once. The row inserted next stays invisible to other
    // connections until the COMMIT further down.
    other.exec("BEGIN IMMEDIATE");
    other.exec("INSERT INTO sync_index VALUES ('p', 'theirs', 1, 1, NULL, NULL, 1)");

    // A reader is not held up by the writer.
    EXPECT_EQ(store.loadAll("p").size(), 1u);

    const auto start = std::chrono::steady_clock::now();
    try {
        store.upsert("p", entry("blocked", 1, 1, std::nullopt, std::nullopt, 1));
        ADD_FAILURE() << "the write went through another connection's lock";
    } catch (const SqliteError& e) {
        EXPECT_EQ(e.primaryCode(), SQLITE_BUSY) << e.what();
        EXPECT_NE(e.statement().find("INSERT INTO sync_index"), std::string::npos);
    }
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The lower bound shows that the store waited for the lock instead of giving up at once; the
    // upper one catches waits that add up through repeated attempts.
    EXPECT_GE(waited, 4.5) << "the busy timeout is 5 s";
    EXPECT_LT(waited, 30.0);

    other.exec("COMMIT");
    store.upsert("p", entry("after", 1, 1, std::nullopt, std::nullopt, 1));
    const IndexMap rows = store.loadAll("p");
    // The three rows are "before", "theirs" and "after". The refused write must not turn up later,
    // once the lock is free.
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows.count("theirs"));
    EXPECT_FALSE(rows.count("blocked"));
}

TEST(SqliteIndexStoreTest, BatchWritesEverythingOrNothing) {
    TempDir dir;
    const std::string path = (dir / "sync_index.db").string();
    SqliteIndexStore store(path);
    store.upsert("p", entry("stale", 1, 1, std::nullopt, std::nullopt, 1));
    store.upsert("p", entry("old", 1, 1, std::nullopt, std::nullopt, 1));
    store.upsert("q", entry("stale", 1, 1, std::nullopt, std::nullopt, 1));

    std::vector<IndexEntry> rows;
    for (int i = 0; i < 500; ++i)
        rows.push_back(entry("f" + std::to_string(i), i, i, "h", "v", 7));
    // "old" already has a row and is overwritten, while "stale" is deleted: 500 new rows plus
    // "old" make the 501 expected below.
    rows.push_back(entry("old", 2, 2, "h2", "v2", 8));
    store.writeBatch("p", rows, {"stale", "never-there"});
    IndexMap loaded = store.loadAll("p");
    EXPECT_EQ(loaded.size(), 501u);
    EXPECT_EQ(loaded.at("old").localSize, 2);
    EXPECT_FALSE(loaded.count("stale"));
    EXPECT_EQ(store.loadAll("q").size(), 1u) << "other pairings are untouched";

    // A statement that fails half-way rolls the whole batch back, and the
    // store stays usable.
    {
        sqlite::Database other(path);
        // RAISE(ABORT) undoes only the statement that hit it and leaves the transaction open. The
        // row "first" therefore disappears only if the store rolls back the batch itself.
        other.exec(
            "CREATE TRIGGER refuse BEFORE INSERT ON sync_index WHEN NEW.rel_path = 'bad' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    EXPECT_THROW(store.writeBatch("p",
                                  {entry("first", 1, 1, std::nullopt, std::nullopt, 9),
                                   entry("bad", 1, 1, std::nullopt, std::nullopt, 9)},
                                  {"old"}),
                 SqliteError);
    loaded = store.loadAll("p");
    EXPECT_FALSE(loaded.count("first"));
    EXPECT_TRUE(loaded.count("old"));
    store.upsert("p", entry("later", 1, 1, std::nullopt, std::nullopt, 1));
    // Read through another connection: had the failed batch left its transaction open, this row
    // would be uncommitted and the count 0.
    EXPECT_EQ(countRows(path, "rel_path = 'later'"), 1);
}

TEST(SqliteIndexStoreTest, RemovingTheRowsOfManyPairingsIsAllOrNothing) {
    TempDir dir;
    const std::string path = (dir / "sync_index.db").string();
    SqliteIndexStore store(path);
    for (const char* id : {"p", "q", "r"})
        store.upsert(id, entry("a", 1, 1, std::nullopt, std::nullopt, 1));

    // An id without rows among the others, like the empty list after it, is accepted and changes
    // nothing.
    store.removeAllForPairings({"p", "no-such-pairing", "q"});
    store.removeAllForPairings({});
    EXPECT_TRUE(store.loadAll("p").empty());
    EXPECT_TRUE(store.loadAll("q").empty());
    EXPECT_EQ(store.loadAll("r").size(), 1u);

    store.upsert("p", entry("a", 1, 1, std::nullopt, std::nullopt, 1));
    {
        sqlite::Database other(path);
        // Only deletes of r's rows are refused, so the call below can remove p's row first and
        // then fail.
        other.exec(
            "CREATE TRIGGER refuse BEFORE DELETE ON sync_index WHEN OLD.pairing_id = 'r' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    EXPECT_THROW(store.removeAllForPairings({"p", "r"}), SqliteError);
    EXPECT_EQ(store.loadAll("p").size(), 1u) << "the removal before the failure is rolled back";
    EXPECT_EQ(store.loadAll("r").size(), 1u);
}

}  // namespace
}  // namespace wendlemark
