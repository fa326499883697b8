/*
 * Checks the plan that OneWayDiffer::compute makes from three maps: local files, remote files and
 * the index of what the last runs recorded. A parameterised table puts a single file through one
 * situation per row and compares the planned operation, the index row written and the number of
 * hash calls. The tests after it use Sides to build several files at once, and cover the order of
 * operations, the counts behind the delete guard, empty input, a failing hash, a refused direction
 * and cancellation. Plans are compared as text through describe().
 */
#include "diff/one_way_differ.h"

#include <gtest/gtest.h>

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "testkit/differ_fixtures.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

using namespace testkit;

const std::string kPath = "dir/f.txt";
// kMd5A is what the fake hasher returns for the local file, so a remote checksum of kMd5A means
// equal content and kMd5B means different content.
const std::string kMd5A = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
const std::string kMd5B = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";

// One situation of one file: what each side and the index hold, and what
// the comparison must plan for it.
struct OneWayRow {
    // Doubles as the printed form of the parameter, so a failing row can be found by its sentence.
    const char* what;
    SyncDirection direction;
    // Whether remote checksums may be compared with a local MD5. When false, a checksum on the
    // remote file must be ignored, even one that would match.
    bool comparable;
    // An unset side means the file doesn't exist there. The fields read L{size, mtime}, R{size,
    // checksum, token} and X{size, mtime, hash, ref}, and an empty {} inside R or X stands for a
    // missing value.
    std::optional<L> local;
    std::optional<R> remote;
    std::optional<X> index;
    std::vector<std::string> ops;              // described SyncOps
    // Expected only where hashing proved both copies equal. A transfer or a delete writes no row
    // at this stage, and neither does a file the index already settles.
    std::optional<std::string> indexRow = {};  // described IndexEntry, when one is written
    // Pinned so that a row fails if the plan is right but the file was hashed without need.
    int hashCalls = 0;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OneWayRow. Without it the parameter would be printed as raw bytes.
void PrintTo(const OneWayRow& row, std::ostream* os) {
    *os << row.what;
}

class OneWayDifferTableTest : public ::testing::TestWithParam<OneWayRow> {};

// The rows pin an order of decisions. Different sizes mean a transfer. At equal sizes, a local
// file whose size and time match its index row is settled by an equal token, then by recorded hash
// against checksum if comparable, and is otherwise transferred. A file that doesn't match its row
// is hashed if a comparable checksum exists, and otherwise transferred. For example, L{5, 200}
// against X{5, 100, ...} has a new time, so it is hashed once; the MD5 matches, nothing is
// planned, and a row with mtime=200 is written.
TEST_P(OneWayDifferTableTest, PlansTheFile) {
    const OneWayRow& row = GetParam();
    LocalMap local;
    RemoteMap remote;
    IndexMap index;
    if (row.local)
        local.emplace(kPath, toLocal(kPath, *row.local));
    if (row.remote)
        remote.emplace(kPath, toRemote(kPath, *row.remote));
    if (row.index)
        index.emplace(kPath, toIndex(kPath, *row.index));
    // The hash is registered for every row, also where none should be asked for; the call count
    // below tells the two apart.
    FakeHasher hasher;
    hasher.set(kPath, kMd5A);

    const DiffResult result = OneWayDiffer::compute({
        .capabilities = {row.comparable, row.comparable ? ChecksumKind::md5 : ChecksumKind::none},
        .direction = row.direction,
        .hashLocal = hasher.callback(),
        .index = index,
        .local = local,
        .nowMs = kNowMs,
        .remote = remote,
    });

    EXPECT_EQ(describe(result.plan), row.ops);
    // Turns the optional into a list of no or one row, so an unexpected index update fails the
    // comparison just as a missing one does.
    std::vector<std::string> rows;
    if (row.indexRow)
        rows.push_back(*row.indexRow);
    EXPECT_EQ(describe(result.indexUpdates), rows);
    EXPECT_EQ(hasher.calls(kPath), row.hashCalls);
    // Holds for the delete rows too, where the single file on the target side is the one removed.
    EXPECT_FALSE(result.plan.deleteGuard());
}

constexpr auto push = SyncDirection::push;
constexpr auto pull = SyncDirection::pull;
// The two names only make the table readable. They stand for the comparable flag, and no storage
// is contacted.
constexpr bool s3 = true;       // checksums comparable
constexpr bool webdav = false;  // checksums not comparable

// clang-format off
INSTANTIATE_TEST_SUITE_P(Situations, OneWayDifferTableTest, ::testing::Values(
    // One side only.
    OneWayRow{"push: local only is uploaded with the local size",
              push, webdav, L{7, 100}, {}, {}, {"upload dir/f.txt 7"}},
    OneWayRow{"push: local only, stale index row: uploaded",
              push, webdav, L{7, 100}, {}, X{7, 100, kMd5A, "v1"}, {"upload dir/f.txt 7"}},
    OneWayRow{"push: remote only is deleted remotely with size 0",
              push, webdav, {}, R{9, {}, "v1"}, {}, {"deleteRemote dir/f.txt 0"}},
    OneWayRow{"push: remote only, index row present: still deleted",
              push, s3, {}, R{9, kMd5A, "v1"}, X{9, 1, kMd5A, "v1"}, {"deleteRemote dir/f.txt 0"}},
    OneWayRow{"pull: remote only is downloaded with the remote size",
              pull, webdav, {}, R{9, {}, "v1"}, {}, {"download dir/f.txt 9"}},
    OneWayRow{"pull: local only is deleted locally with size 0",
              pull, webdav, L{7, 100}, {}, X{7, 100, kMd5A, "v1"}, {"deleteLocal dir/f.txt 0"}},

    // Sizes differ: always a transfer of the source's size, whatever the index says.
    OneWayRow{"push: sizes differ",
              push, s3, L{7, 100}, R{8, kMd5A, "v1"}, X{7, 100, kMd5A, "v1"}, {"upload dir/f.txt 7"}},
    OneWayRow{"pull: sizes differ, index vouches for the local file",
              pull, s3, L{7, 100}, R{8, kMd5A, "v1"}, X{7, 100, kMd5A, "v1"}, {"download dir/f.txt 8"}},

    // Equal sizes, local file not as recorded (no row, or another time or size).
    OneWayRow{"push, first run on WebDAV: equal-sized copies are uploaded again",
              push, webdav, L{5, 100}, R{5, {}, "v1"}, {}, {"upload dir/f.txt 5"}},
    OneWayRow{"push, first run on S3, tag equals local MD5: nothing, row recorded",
              push, s3, L{5, 100}, R{5, kMd5A, "etag"}, {}, {},
              "dir/f.txt size=5 mtime=100 hash=\"" + kMd5A + "\" ref=\"etag\" at=" + std::to_string(kNowMs), 1},
    OneWayRow{"pull, first run on S3, equal content: nothing, row recorded",
              pull, s3, L{5, 100}, R{5, kMd5A, {}}, {}, {},
              "dir/f.txt size=5 mtime=100 hash=\"" + kMd5A + "\" ref=- at=" + std::to_string(kNowMs), 1},
    OneWayRow{"push, S3, MD5 differs: uploaded",
              push, s3, L{5, 100}, R{5, kMd5B, "etag"}, {}, {"upload dir/f.txt 5"}, {}, 1},
    OneWayRow{"pull, S3, MD5 differs: downloaded",
              pull, s3, L{5, 100}, R{5, kMd5B, "etag"}, {}, {"download dir/f.txt 5"}, {}, 1},
    OneWayRow{"push, comparable storage but no checksum on this file: uploaded, not hashed",
              push, s3, L{5, 100}, R{5, {}, "etag"}, {}, {"upload dir/f.txt 5"}},
    OneWayRow{"push, checksum present but not comparable: uploaded, not hashed",
              push, webdav, L{5, 100}, R{5, kMd5A, "v1"}, {}, {"upload dir/f.txt 5"}},
    OneWayRow{"push, local time differs from the row: not recorded, compared by MD5",
              push, s3, L{5, 200}, R{5, kMd5A, "v1"}, X{5, 100, kMd5A, "v1"}, {},
              "dir/f.txt size=5 mtime=200 hash=\"" + kMd5A + "\" ref=\"v1\" at=" + std::to_string(kNowMs), 1},
    OneWayRow{"pull, local time differs from the row on WebDAV: downloaded",
              pull, webdav, L{5, 200}, R{5, {}, "v1"}, X{5, 100, kMd5A, "v1"}, {"download dir/f.txt 5"}},
    OneWayRow{"push, row records another size: not recorded",
              push, webdav, L{5, 100}, R{5, {}, "v1"}, X{6, 100, kMd5A, "v1"}, {"upload dir/f.txt 5"}},

    // Equal sizes, local file as recorded.
    OneWayRow{"push: token equals the recorded ref: nothing, no row",
              push, webdav, L{5, 100}, R{5, {}, "v1"}, X{5, 100, kMd5A, "v1"}, {}},
    OneWayRow{"push: remote changed keeping its size (token differs): uploaded over it",
              push, webdav, L{5, 100}, R{5, {}, "v2"}, X{5, 100, kMd5A, "v1"}, {"upload dir/f.txt 5"}},
    OneWayRow{"pull: remote changed keeping its size (token differs): downloaded",
              pull, webdav, L{5, 100}, R{5, {}, "v2"}, X{5, 100, kMd5A, "v1"}, {"download dir/f.txt 5"}},
    OneWayRow{"push: row without ref: transferred on every run",
              push, webdav, L{5, 100}, R{5, {}, {}}, X{5, 100, kMd5A, {}}, {"upload dir/f.txt 5"}},
    OneWayRow{"push: recorded ref but remote has no token: transferred",
              push, webdav, L{5, 100}, R{5, {}, {}}, X{5, 100, kMd5A, "v1"}, {"upload dir/f.txt 5"}},
    OneWayRow{"push, S3: recorded hash equals checksum, token changed: nothing",
              push, s3, L{5, 100}, R{5, kMd5A, "v9"}, X{5, 100, kMd5A, "v1"}, {}},
    OneWayRow{"pull, S3: recorded hash differs from checksum, token changed: downloaded",
              pull, s3, L{5, 100}, R{5, kMd5B, "v2"}, X{5, 100, kMd5A, "v1"}, {"download dir/f.txt 5"}},
    // A store whose tags are 32 hex digits but no MD5 (server-side
    // encryption): the token as recorded settles it before any checksum.
    OneWayRow{"pull, S3: tag that is no MD5, token as recorded: nothing",
              pull, s3, L{5, 100}, R{5, kMd5B, "v1"}, X{5, 100, kMd5A, "v1"}, {}},
    OneWayRow{"push, S3: tag that is no MD5, token as recorded: nothing",
              push, s3, L{5, 100}, R{5, kMd5B, "v1"}, X{5, 100, kMd5A, "v1"}, {}},
    OneWayRow{"push, not comparable: checksums ignored, token decides",
              push, webdav, L{5, 100}, R{5, kMd5A, "v2"}, X{5, 100, kMd5A, "v1"}, {"upload dir/f.txt 5"}},
    OneWayRow{"push, S3, row without hash: token decides",
              push, s3, L{5, 100}, R{5, kMd5B, "v1"}, X{5, 100, {}, "v1"}, {}}));
// clang-format on

struct Sides {
    // No helper fills the index, so in these tests no local file counts as recorded. Files on both
    // sides with different sizes are transferred without any need for hashes or tokens.
    LocalMap local;
    RemoteMap remote;
    IndexMap index;

    void addLocal(const std::string& p, L l) { local.emplace(p, toLocal(p, l)); }
    void addRemote(const std::string& p, R r) { remote.emplace(p, toRemote(p, r)); }

    // Const and without side effects on the maps, so one Sides can be compared in both directions.
    // The empty default for hash is enough as long as comparable is false, because then no file is
    // hashed.
    DiffResult compute(SyncDirection direction, HashLocal hash = {}, bool comparable = false,
                       std::stop_token stop = {}) const {
        return OneWayDiffer::compute({.capabilities = {comparable, ChecksumKind::none},
                                      .direction = direction,
                                      .hashLocal = std::move(hash),
                                      .index = index,
                                      .local = local,
                                      .nowMs = kNowMs,
                                      .remote = remote,
                                      .stop = stop});
    }
};

// Transfers come first and deletes after them, each group sorted by path on its own. In code units
// "B" (0x42) precedes "a" (0x61), and "a" precedes the longer "a/b".
TEST(OneWayDifferTest, TransfersInUtf16PathOrderThenDeletes) {
    Sides s;
    // U+FF5E sorts after U+1F600 in UTF-16 (a surrogate pair starts with
    // 0xD83D), although its UTF-8 bytes sort first.
    s.addLocal("b/\xef\xbd\x9e.txt", {1, 1});
    s.addLocal("b/\xf0\x9f\x98\x80.txt", {2, 1});
    s.addLocal("a", {3, 1});
    s.addLocal("B", {4, 1});
    s.addLocal("a/b", {5, 1});
    s.addRemote("z-gone", {1, {}, {}});
    s.addRemote("c-gone", {1, {}, {}});
    // The only path on both sides. Its sizes, 3 and 9, differ, so it is transferred either way,
    // with the size of whichever side is the source.
    s.addRemote("a", {9, {}, {}});
    const DiffResult pushed = s.compute(SyncDirection::push);
    EXPECT_EQ(
        describe(pushed.plan),
        (std::vector<std::string>{"upload B 4", "upload a 3", "upload a/b 5",
                                  "upload b/\xf0\x9f\x98\x80.txt 2", "upload b/\xef\xbd\x9e.txt 1",
                                  "deleteRemote c-gone 0", "deleteRemote z-gone 0"}));
    // The target of a push is the remote side, which holds z-gone, c-gone and a. For the pull
    // below it is the local side with its five files.
    EXPECT_EQ(pushed.plan.targetFileCount(), 3);

    const DiffResult pulled = s.compute(SyncDirection::pull);
    EXPECT_EQ(describe(pulled.plan),
              (std::vector<std::string>{"download a 9", "download c-gone 1", "download z-gone 1",
                                        "deleteLocal B 0", "deleteLocal a/b 0",
                                        "deleteLocal b/\xf0\x9f\x98\x80.txt 0",
                                        "deleteLocal b/\xef\xbd\x9e.txt 0"}));
    EXPECT_EQ(pulled.plan.targetFileCount(), 5);
}

// The guard weighs deletes against the files on the side that loses them. All three cases agree
// with comparing four times the deletes to that count: 120 is above 40, 40 is not above 41, and 48
// is above 20.
TEST(OneWayDifferTest, DeleteGuardCountsTheTargetSide) {
    // 40 remote files of which 10 exist locally: 30 deletes trip the guard.
    Sides s;
    for (int i = 0; i < 40; ++i)
        s.addRemote("f" + std::to_string(i), {1, {}, "v"});
    // Size 2 against the remote size 1 makes the ten shared files uploads, which shows that
    // transfers are counted apart from deletes.
    for (int i = 0; i < 10; ++i)
        s.addLocal("f" + std::to_string(i), {2, 1});
    DiffResult r = s.compute(SyncDirection::push);
    EXPECT_EQ(r.plan.deleteCount(), 30);
    EXPECT_EQ(r.plan.transferCount(), 10);
    EXPECT_EQ(r.plan.targetFileCount(), 40);
    EXPECT_TRUE(r.plan.tripsDeleteGuard());

    // 41 remote files of which 31 exist locally: 10 deletes, 40 is not above 41.
    Sides t;
    for (int i = 0; i < 41; ++i)
        t.addRemote("f" + std::to_string(i), {1, {}, "v"});
    for (int i = 0; i < 31; ++i)
        t.addLocal("f" + std::to_string(i), {2, 1});
    r = t.compute(SyncDirection::push);
    EXPECT_EQ(r.plan.deleteCount(), 10);
    EXPECT_EQ(r.plan.targetFileCount(), 41);
    EXPECT_FALSE(r.plan.tripsDeleteGuard());

    // Pull counts local files: 12 local-only files among 20.
    Sides u;
    for (int i = 0; i < 20; ++i)
        u.addLocal("f" + std::to_string(i), {1, 1});
    for (int i = 0; i < 8; ++i)
        u.addRemote("f" + std::to_string(i), {1, {}, {}});
    // The eight shared files have equal sizes but neither index row nor comparable checksum, so
    // they are downloads. Only f8 to f19 exist locally alone, which makes the 12 deletes.
    r = u.compute(SyncDirection::pull);
    EXPECT_EQ(r.plan.deleteCount(), 12);
    EXPECT_EQ(r.plan.targetFileCount(), 20);
    EXPECT_TRUE(r.plan.tripsDeleteGuard());
}

TEST(OneWayDifferTest, EmptySidesPlanNothing) {
    const DiffResult r = Sides{}.compute(SyncDirection::push);
    EXPECT_TRUE(r.plan.ops().empty());
    EXPECT_EQ(r.plan.targetFileCount(), 0);
    // No deletes out of no files must not count as too many.
    EXPECT_FALSE(r.plan.tripsDeleteGuard());
    EXPECT_TRUE(r.indexUpdates.empty());
}

// Equal sizes, a remote checksum, comparable set to true and no index row together force a hash of
// the local file. The hasher's exception must leave compute; swallowing it would plan a transfer
// for a file that can't be read.
TEST(OneWayDifferTest, AFileThatCannotBeHashedEndsTheComparison) {
    Sides s;
    s.addLocal("gone", {5, 1});
    s.addRemote("gone", {5, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", {}});
    FakeHasher hasher;  // knows no file: throws
    EXPECT_THROW(s.compute(SyncDirection::push, hasher.callback(), true), std::runtime_error);
}

TEST(OneWayDifferTest, RefusesTwoWayAndStopsWhenCancelled) {
    Sides s;
    s.addLocal("a", {1, 1});
    // Two-way comparison is refused with an exception instead of being treated as one of the two
    // directions.
    EXPECT_THROW(s.compute(SyncDirection::twoWay), ArgumentError);
    std::stop_source stop;
    stop.request_stop();
    // The earlier arguments are spelled out only to reach the stop token, which is already
    // triggered when compute begins.
    EXPECT_THROW(s.compute(SyncDirection::push, {}, false, stop.get_token()), CancelledError);
}

}  // namespace
}  // namespace wendlemark
