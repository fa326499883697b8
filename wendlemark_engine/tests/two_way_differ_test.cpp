/*
 * Runs TwoWayDiffer::compute on hand-built local, remote and index maps and compares the plan, the
 * index changes and the notes with literal expectations. Two tables put one path, kPath, through
 * many situations, the second table adding the mark of an upload that did not finish. Tests that
 * need several paths use World: they fill its maps, erase entries to imitate deletions or
 * exclusions, and then call compute(). Device name, date and time are fixed inputs, so the names
 * of conflict copies and the index rows can be written out in full.
 */
#include "diff/two_way_differ.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "diff/exclusion.h"
#include "testkit/differ_fixtures.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

using namespace testkit;

const std::string kPath = "dir/f.txt";
// The conflict text goes before the extension. Its device and date must match the deviceName and
// dateStamp that the tests hand to compute.
const std::string kCopy = "dir/f (conflict from Laptop on 2024-03-07).txt";
const std::string kMd5A = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";  // the recorded content
const std::string kMd5B = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";
const std::string kMd5C = "cccccccccccccccccccccccccccccccc";
const std::string kNow = std::to_string(kNowMs);

// Renders an expected index row with the same describe() that is applied to the results. The last
// field is kNowMs, so a refreshed row must carry the nowMs given to the comparison, not a clock
// reading.
std::string row(std::int64_t size, std::int64_t mtime, const std::optional<std::string>& hash,
                const std::optional<std::string>& ref) {
    return describe(IndexEntry{kPath, size, mtime, hash, ref, kNowMs});
}

// One situation of one path: the two sides and the index row, the local
// file's MD5 when it is hashed, and what the comparison must produce.
struct TwoWayRow {
    const char* what;
    // Decides the capabilities passed in: MD5 as the checksum kind when true, none when false.
    bool comparable;
    std::optional<L> local;
    std::optional<R> remote;
    std::optional<X> index;
    // What the fake hasher answers for kPath. Rows give it even where no hashing is expected;
    // hashCalls tells whether it was asked for.
    std::string localMd5;
    std::vector<std::string> ops;
    std::optional<std::string> indexUpdate = {};
    // Expected when the row is left over with no file on either side.
    bool indexRemoval = false;
    // Set where a file deleted on one side was changed on the other: the change wins and a note
    // must say so.
    bool resurrected = false;
    // The exact number of hash requests. Zero is a real expectation: size, token or a missing
    // recorded hash must settle those situations without reading content.
    int hashCalls = 0;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TwoWayRow. Failures then show the situation's text instead of the raw bytes of the struct.
void PrintTo(const TwoWayRow& row, std::ostream* os) {
    *os << row.what;
}

class TwoWayDifferTableTest : public ::testing::TestWithParam<TwoWayRow> {};

// Builds maps that hold at most kPath and checks every output of the comparison, also those
// expected to be empty. For example, a local file of 5 bytes at time 200 against a row at time 100
// is hashed once: with the recorded MD5 only the row is refreshed to time 200, with another MD5
// the file is uploaded and the row stays as it is.
TEST_P(TwoWayDifferTableTest, PlansThePath) {
    const TwoWayRow& t = GetParam();
    LocalMap local;
    RemoteMap remote;
    IndexMap index;
    const PathSet excluded;
    // A side without a value leaves its map empty; that is how the comparison sees a missing file.
    if (t.local)
        local.emplace(kPath, toLocal(kPath, *t.local));
    if (t.remote)
        remote.emplace(kPath, toRemote(kPath, *t.remote));
    if (t.index)
        index.emplace(kPath, toIndex(kPath, *t.index));
    FakeHasher hasher;
    hasher.set(kPath, t.localMd5);

    // Designated initializers must follow the order in which the members are declared, so a new
    // input has to be added at its place, not simply at the end.
    const TwoWayDiffResult result = TwoWayDiffer::compute({
        .capabilities = {t.comparable, t.comparable ? ChecksumKind::md5 : ChecksumKind::none},
        .dateStamp = "2024-03-07",
        .deviceName = "Laptop",
        .hashLocal = hasher.callback(),
        .index = index,
        .local = local,
        .nowMs = kNowMs,
        .remote = remote,
        .excludedPaths = excluded,
    });

    EXPECT_EQ(describe(result.plan), t.ops);
    std::vector<std::string> updates;
    if (t.indexUpdate)
        updates.push_back(*t.indexUpdate);
    EXPECT_EQ(describe(result.indexUpdates), updates);
    EXPECT_EQ(result.indexRemovals,
              t.indexRemoval ? std::vector<std::string>{kPath} : std::vector<std::string>{});
    EXPECT_EQ(result.notes,
              t.resurrected ? std::vector<std::string>{"resurrected (edit beat deletion): " + kPath}
                            : std::vector<std::string>{});
    // An exact count, so a second hashing of the same file fails the test. When both sides
    // changed, one hash must serve the comparison with the row and the one with the remote
    // checksum.
    EXPECT_EQ(hasher.calls(kPath), t.hashCalls);
    // An assertion that ends the test, because the next line dereferences the optional and that is
    // undefined when it is empty.
    ASSERT_TRUE(result.plan.deleteGuard());
    // Some rows plan a deletion of the only file there is, and even that must not trip the guard:
    // a single deletion is below its minimum of ten.
    EXPECT_FALSE(*result.plan.deleteGuard());
    // Counts the remote files as they were before the plan runs: a file about to be deleted still
    // counts, a new upload does not.
    EXPECT_EQ(result.plan.targetFileCount(), t.remote ? 1 : 0);
}

// A path whose upload from this device began and was not seen to finish.
struct UnfinishedRow {
    const char* what;
    std::optional<L> local;
    std::optional<R> remote;
    std::optional<X> index;
    // Written as path, bytes sent and the token the index row had when the upload began, or no
    // token if there was no row. The path stays empty in the table and is filled in by the test.
    UnfinishedUpload mark;
    std::vector<std::string> ops;
};

void PrintTo(const UnfinishedRow& row, std::ostream* os) {
    *os << row.what;
}

class TwoWayDifferUnfinishedUploadTest : public ::testing::TestWithParam<UnfinishedRow> {};

// The mark explains a remote change as this device's own work if the row still has the mark's
// token and the remote file is no longer than what was sent. With 9 bytes sent from token v1, a
// remote copy of 4 bytes and token v2 is overwritten by a new upload. One of 12 bytes cannot come
// from that upload, so it is a conflict of 9 + 12 = 21 bytes.
TEST_P(TwoWayDifferUnfinishedUploadTest, PlansThePath) {
    const UnfinishedRow& t = GetParam();
    LocalMap local;
    RemoteMap remote;
    IndexMap index;
    const PathSet excluded;
    if (t.local)
        local.emplace(kPath, toLocal(kPath, *t.local));
    if (t.remote)
        remote.emplace(kPath, toRemote(kPath, *t.remote));
    if (t.index)
        index.emplace(kPath, toIndex(kPath, *t.index));
    UnfinishedUploadMap marks;
    // Copied because the parameter is const and the path has still to be set.
    UnfinishedUpload mark = t.mark;
    mark.relPath = kPath;
    marks.emplace(kPath, mark);
    FakeHasher hasher;
    hasher.set(kPath, kMd5B);

    const TwoWayDiffResult result = TwoWayDiffer::compute({
        .capabilities = {},
        .dateStamp = "2024-03-07",
        .deviceName = "Laptop",
        .hashLocal = hasher.callback(),
        .index = index,
        .local = local,
        .nowMs = kNowMs,
        .remote = remote,
        .excludedPaths = excluded,
        .unfinishedUploads = &marks,
    });
    EXPECT_EQ(describe(result.plan), t.ops);
    // Planning must leave the row alone here, also where the remote size already equals the bytes
    // sent: the file is uploaded again instead of being recorded as synced.
    EXPECT_TRUE(result.indexUpdates.empty());
    EXPECT_TRUE(result.notes.empty());
}

// The recorded state 5 bytes, token v1; the unfinished upload sent 9 bytes.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Situations, TwoWayDifferUnfinishedUploadTest, ::testing::Values(
    UnfinishedRow{"edited locally, remote cut short by the upload: upload again, no conflict",
                  L{9, 200}, R{4, {}, "v2"}, X{5, 100, {}, "v1"}, {"", 9, "v1"},
                  {"upload dir/f.txt 9"}},
    UnfinishedRow{"the upload wrote it all but its row was never written: upload again",
                  L{9, 200}, R{9, {}, "v2"}, X{5, 100, {}, "v1"}, {"", 9, "v1"},
                  {"upload dir/f.txt 9"}},
    UnfinishedRow{"a new file cut short: upload again, no conflict",
                  L{9, 200}, R{3, {}, "v7"}, {}, {"", 9, std::nullopt},
                  {"upload dir/f.txt 9"}},
    UnfinishedRow{"edited again since, smaller than the cut-short copy: the larger mark holds",
                  L{2, 300}, R{4, {}, "v2"}, X{5, 100, {}, "v1"}, {"", 9, "v1"},
                  {"upload dir/f.txt 2"}},
    UnfinishedRow{"deleted locally since: the cut-short copy goes, nothing comes down",
                  {}, R{4, {}, "v2"}, X{5, 100, {}, "v1"}, {"", 9, "v1"},
                  {"deleteRemote dir/f.txt 0"}},
    UnfinishedRow{"the upload never reached the storage: the plain local edit",
                  L{9, 200}, R{5, {}, "v1"}, X{5, 100, {}, "v1"}, {"", 9, "v1"},
                  {"upload dir/f.txt 9"}},
    UnfinishedRow{"remote longer than anything sent: another device wrote it, a conflict",
                  L{9, 200}, R{12, {}, "v3"}, X{5, 100, {}, "v1"}, {"", 9, "v1"},
                  {"conflict dir/f.txt 21 -> " + kCopy}},
    UnfinishedRow{"row written since the mark (a download): the mark no longer counts",
                  L{5, 100}, R{4, {}, "v3"}, X{5, 100, {}, "v2"}, {"", 9, "v1"},
                  {"download dir/f.txt 4"}}
));
// clang-format on

constexpr bool s3 = true;       // checksums comparable
// With this, a checksum on the remote file does not prove equal content: files added on both sides
// with the same MD5 are still a conflict.
constexpr bool webdav = false;  // no comparable checksums

// The recorded state: 5 bytes at time 100, content A, remote token v1.
const X rec{5, 100, kMd5A, "v1"};
// Without a recorded hash there is nothing to compare a fresh one with, so a moved local time
// alone counts as an edit and no hash is requested.
const X recNoHash{5, 100, {}, "v1"};

// clang-format off
INSTANTIATE_TEST_SUITE_P(Situations, TwoWayDifferTableTest, ::testing::Values(
    // unchanged / unchanged
    TwoWayRow{"both as recorded (token): nothing",
              webdav, L{5, 100}, R{5, {}, "v1"}, rec, kMd5A, {}},
    TwoWayRow{"both as recorded (checksum): nothing",
              s3, L{5, 100}, R{5, kMd5A, "v1"}, rec, kMd5A, {}},
    TwoWayRow{"remote unchanged by checksum, token moved: refresh row with the new token",
              webdav, L{5, 100}, R{5, kMd5A, "v2"}, rec, kMd5A, {},
              row(5, 100, kMd5A, "v2")},
    TwoWayRow{"local time moved, MD5 as recorded: refresh row with the new time",
              webdav, L{5, 200}, R{5, {}, "v1"}, rec, kMd5A, {},
              row(5, 200, kMd5A, "v1"), false, false, 1},
    TwoWayRow{"neither checksums nor tokens: a remote change goes unnoticed",
              webdav, L{5, 100}, R{7, {}, {}}, X{5, 100, kMd5A, {}}, kMd5A, {}},

    // changed / unchanged and the mirror image
    TwoWayRow{"local size changed: upload, row untouched",
              webdav, L{6, 100}, R{5, {}, "v1"}, rec, kMd5B, {"upload dir/f.txt 6"}},
    TwoWayRow{"local time and MD5 changed: upload",
              webdav, L{5, 200}, R{5, {}, "v1"}, rec, kMd5B, {"upload dir/f.txt 5"}, {}, false, false, 1},
    TwoWayRow{"local time changed, row has no hash: upload without hashing",
              webdav, L{5, 200}, R{5, {}, "v1"}, recNoHash, kMd5A, {"upload dir/f.txt 5"}},
    TwoWayRow{"remote token changed: download with the remote size",
              webdav, L{5, 100}, R{8, {}, "v2"}, rec, kMd5A, {"download dir/f.txt 8"}},
    TwoWayRow{"remote checksum and token changed: download",
              s3, L{5, 100}, R{5, kMd5B, "v2"}, rec, kMd5A, {"download dir/f.txt 5"}},
    TwoWayRow{"remote checksum changed on non-comparable storage, token too: still download",
              webdav, L{5, 100}, R{5, kMd5B, "v2"}, rec, kMd5A, {"download dir/f.txt 5"}},
    // A store whose tags are 32 hex digits but no MD5 (server-side
    // encryption): the token as recorded settles it before any checksum.
    TwoWayRow{"tag that is no MD5, token as recorded: nothing",
              s3, L{5, 100}, R{5, kMd5B, "v1"}, rec, kMd5A, {}},
    TwoWayRow{"tag that is no MD5, token as recorded, local edited: upload only",
              s3, L{6, 100}, R{5, kMd5B, "v1"}, rec, kMd5C, {"upload dir/f.txt 6"}},

    // deletions against unchanged sides
    TwoWayRow{"deleted locally, remote as recorded: deleteRemote",
              webdav, {}, R{5, {}, "v1"}, rec, kMd5A, {"deleteRemote dir/f.txt 0"}},
    TwoWayRow{"deleted remotely, local as recorded: deleteLocal",
              webdav, L{5, 100}, {}, rec, kMd5A, {"deleteLocal dir/f.txt 0"}},
    TwoWayRow{"deleted remotely, local time moved but content confirmed: deleteLocal",
              webdav, L{5, 200}, {}, rec, kMd5A, {"deleteLocal dir/f.txt 0"}, {}, false, false, 1},
    TwoWayRow{"gone on both sides: row removed, nothing planned",
              webdav, {}, {}, rec, kMd5A, {}, {}, true},

    // edit beats deletion
    TwoWayRow{"deleted locally, changed remotely: download and note",
              webdav, {}, R{9, {}, "v2"}, rec, kMd5A, {"download dir/f.txt 9"}, {}, false, true},
    TwoWayRow{"changed locally, deleted remotely: upload and note",
              webdav, L{6, 300}, {}, rec, kMd5B, {"upload dir/f.txt 6"}, {}, false, true},

    // added on one side
    TwoWayRow{"new local file: upload",
              s3, L{4, 100}, {}, {}, kMd5B, {"upload dir/f.txt 4"}},
    TwoWayRow{"new remote file: download",
              s3, {}, R{4, kMd5B, "v1"}, {}, kMd5B, {"download dir/f.txt 4"}},

    // both changed
    TwoWayRow{"both changed, S3, equal content: equal-content row",
              s3, L{6, 300}, R{6, kMd5C, "v2"}, rec, kMd5C, {},
              row(6, 300, kMd5C, "v2"), false, false, 1},
    TwoWayRow{"both changed, S3, local hashed once for both comparisons",
              s3, L{5, 300}, R{5, kMd5C, "v2"}, rec, kMd5C, {},
              row(5, 300, kMd5C, "v2"), false, false, 1},
    TwoWayRow{"both changed, S3, different content: conflict",
              s3, L{6, 300}, R{7, kMd5B, "v2"}, rec, kMd5C, {"conflict dir/f.txt 13 -> " + kCopy},
              {}, false, false, 1},
    TwoWayRow{"both changed, S3 but no checksum on the file: conflict, no hash",
              s3, L{6, 300}, R{7, {}, "v2"}, rec, kMd5C, {"conflict dir/f.txt 13 -> " + kCopy}},
    TwoWayRow{"both changed, WebDAV: conflict, contents cannot be shown equal",
              webdav, L{6, 300}, R{6, {}, "v2"}, rec, kMd5C, {"conflict dir/f.txt 12 -> " + kCopy}},

    // added on both sides
    TwoWayRow{"added on both, S3, equal content: equal-content row",
              s3, L{3, 100}, R{3, kMd5B, "etag"}, {}, kMd5B, {},
              row(3, 100, kMd5B, "etag"), false, false, 1},
    TwoWayRow{"added on both, S3, different content: conflict",
              s3, L{3, 100}, R{5, kMd5C, "etag"}, {}, kMd5B, {"conflict dir/f.txt 8 -> " + kCopy},
              {}, false, false, 1},
    TwoWayRow{"added on both, WebDAV: conflict even with a checksum",
              webdav, L{3, 100}, R{3, kMd5B, "v1"}, {}, kMd5B, {"conflict dir/f.txt 6 -> " + kCopy}}));
// clang-format on

// Three maps built as the run hands them over.
struct World {
    LocalMap local;
    RemoteMap remote;
    IndexMap index;
    // Paths removed from the maps by a rule. The comparison needs them only as names that are
    // taken, so that no conflict copy lands on them.
    PathSet excluded;
    FakeHasher hasher;
    // Off unless a test sets it, so a file changed on both sides becomes a conflict without being
    // hashed.
    bool comparable = false;
    // Empty unless a test sets it; it answers whether something that the maps do not show exists
    // under a local name.
    std::function<bool(const std::string&)> localPathExists;

    void addLocal(const std::string& p, L l) { local.emplace(p, toLocal(p, l)); }
    void addRemote(const std::string& p, R r) { remote.emplace(p, toRemote(p, r)); }
    void addIndex(const std::string& p, X x) { index.emplace(p, toIndex(p, x)); }
    // A file both sides and the index hold as recorded.
    void addSynced(const std::string& p) {
        // Size and time equal the row's and so does the remote token, so nothing is planned.
        // Erasing the path from one map afterwards turns it into a deletion on that side.
        addLocal(p, {5, 100});
        addRemote(p, {5, {}, "v1"});
        addIndex(p, {5, 100, kMd5A, "v1"});
    }
    // A file changed on both sides since it was recorded: a conflict on WebDAV.
    void addConflicting(const std::string& p) {
        // The size differs from the row locally and the token differs remotely. The planned
        // conflict counts both files, 6 + 7 = 13 bytes.
        addLocal(p, {6, 200});
        addRemote(p, {7, {}, "v2"});
        addIndex(p, {5, 100, kMd5A, "v1"});
    }
    // What the run does with a path the rules keep out on either side.
    void exclude(const std::string& p) {
        // The path has to leave all three maps. A file left on one side would be planned as a
        // transfer or a deletion, and a lone row would be reported for removal.
        excluded.insert(p);
        local.erase(p);
        remote.erase(p);
        index.erase(p);
    }

    // The default stop token belongs to no stop source and therefore never reports a request, so
    // tests that do not pass one run to the end.
    TwoWayDiffResult compute(std::stop_token stop = {}) {
        return TwoWayDiffer::compute({
            .capabilities = {comparable, ChecksumKind::none},
            .dateStamp = "2024-03-07",
            .deviceName = "Laptop",
            .hashLocal = hasher.callback(),
            .index = index,
            .local = local,
            .nowMs = kNowMs,
            .remote = remote,
            .excludedPaths = excluded,
            .localPathExists = localPathExists,
            .stop = stop,
        });
    }
};

// Returns the first conflict in plan order; callers check beforehand that there is exactly one.
// Without a conflict there is nothing to refer to, so it throws, which GoogleTest reports as a
// failure of the test.
const SyncOp& theConflict(const TwoWayDiffResult& result) {
    for (const SyncOp& op : result.plan.ops()) {
        if (op.kind == OpKind::conflict)
            return op;
    }
    throw std::runtime_error("no conflict planned");
}

// Builds the expected name of a conflict copy. 0 stands for the first choice, which has no number;
// later choices start at 2, as in "dir/f (conflict from Laptop on 2024-03-07 2).txt".
std::string copyName(int number = 0) {
    return "dir/f (conflict from Laptop on 2024-03-07" +
           (number ? " " + std::to_string(number) : std::string()) + ").txt";
}

// Each of the three maps blocks one candidate, so leaving any of them out of the search would give
// a lower number than 4.
TEST(TwoWayDifferTest, ConflictCopyAvoidsNamesOfTheMapsAndTheIndex) {
    World w;
    w.addConflicting(kPath);
    w.addLocal(copyName(), {1, 1});           // a local file at the first name
    w.addRemote(copyName(2), {1, {}, {}});    // a remote file at the second
    w.addIndex(copyName(3), {1, 1, {}, {}});  // an index row at the third
    const auto result = w.compute();
    ASSERT_EQ(result.plan.conflictCount(), 1);
    EXPECT_EQ(theConflict(result).conflictRelPath, copyName(4));
}

TEST(TwoWayDifferTest, ConflictCopyAvoidsFilesTheRulesKeepOutOnEitherSide) {
    World w;
    w.addConflicting(kPath);
    // The first name is a local file that a size rule excludes, the second a
    // remote file that only the remote side has and that is excluded too.
    w.addLocal(copyName(), {1 << 30, 1});
    w.addRemote(copyName(2), {1, {}, "v"});
    // After this the name is in no map, and only the excluded set can still keep the copy away
    // from it.
    w.exclude(copyName());
    w.exclude(copyName(2));
    const auto result = w.compute();
    ASSERT_EQ(result.plan.conflictCount(), 1);
    EXPECT_EQ(theConflict(result).conflictRelPath, copyName(3));
    // The excluded files themselves are neither transferred nor deleted.
    EXPECT_EQ(result.plan.ops().size(), 1u);
}

TEST(TwoWayDifferTest, ConflictCopyAvoidsFoldersAndWhatTheScanDoesNotReport) {
    World w;
    w.addConflicting(kPath);
    // No entry has the candidate itself as its path; it is taken only as the parent folder of
    // another file.
    w.addRemote(copyName() + "/inside.txt", {1, {}, "v"});  // a remote folder at the first name
    std::vector<std::string> asked;
    w.localPathExists = [&](const std::string& p) {
        asked.push_back(p);
        return p == copyName(2);  // e.g. a symbolic link the scan skipped
    };
    const auto result = w.compute();
    ASSERT_EQ(result.plan.conflictCount(), 1);
    EXPECT_EQ(theConflict(result).conflictRelPath, copyName(3));
    // The first name is missing because the remote folder already rules it out without a question
    // about the disk. The second is asked and refused, the third asked and free.
    EXPECT_EQ(asked, (std::vector<std::string>{copyName(2), copyName(3)}));
}

TEST(TwoWayDifferTest, FilterOnOneSideOnlyHidesThePathOnAllThree) {
    // The local copy is excluded (say, by a size rule) while the remote copy
    // and the row exist: the run removes the path everywhere, and nothing is
    // planned for it, while its neighbours are planned as usual.
    World w;
    w.addLocal("big.iso", {1 << 30, 500});
    w.addRemote("big.iso", {10, {}, "v3"});
    w.addIndex("big.iso", {10, 100, kMd5A, "v1"});
    w.exclude("big.iso");
    w.addRemote("only-remote.txt",
                {4, {}, "v1"});  // excluded on the local side only: not scanned there
    w.exclude("only-remote.txt");
    w.addLocal("new.txt", {3, 1});
    const auto result = w.compute();
    EXPECT_EQ(describe(result.plan), (std::vector<std::string>{"upload new.txt 3"}));
    EXPECT_TRUE(result.indexRemovals.empty());
    EXPECT_TRUE(result.indexUpdates.empty());
    // Both remote files were excluded, and the planned upload does not count as an existing remote
    // file.
    EXPECT_EQ(result.plan.targetFileCount(), 0);
}

// Transfers and conflicts come first in one sequence by path, then remote deletions, then local
// ones. U+1F600 starts with the surrogate 0xD83D in UTF-16 and so sorts before 0xFF5E, whereas in
// UTF-8 its first byte 0xF0 is above 0xEF. Comparing the strings byte by byte would swap the two
// uploads.
TEST(TwoWayDifferTest, PlanOrderTransfersByUtf16PathThenAllDeletes) {
    World w;
    w.addLocal("m/\xef\xbd\x9e", {1, 1});      // U+FF5E: after U+1F600 in UTF-16
    w.addLocal("m/\xf0\x9f\x98\x80", {2, 1});  // U+1F600
    w.addRemote("b-new", {3, {}, "v"});
    w.addConflicting("a-both");
    w.addSynced("z-del-local");
    // The index row stays behind, and it is what marks the file as deleted rather than new on the
    // other side.
    w.remote.erase("z-del-local");  // deleted remotely -> deleteLocal
    w.addSynced("c-del-remote");
    w.local.erase("c-del-remote");  // deleted locally -> deleteRemote
    w.addSynced("y-del-remote");
    w.local.erase("y-del-remote");
    const auto result = w.compute();
    EXPECT_EQ(
        describe(result.plan),
        (std::vector<std::string>{
            "conflict a-both 13 -> a-both (conflict from Laptop on 2024-03-07)", "download b-new 3",
            "upload m/\xf0\x9f\x98\x80 2", "upload m/\xef\xbd\x9e 1", "deleteRemote c-del-remote 0",
            "deleteRemote y-del-remote 0", "deleteLocal z-del-local 0"}));
    // The conflict counts as a transfer, next to one download and two uploads.
    EXPECT_EQ(result.plan.transferCount(), 4);
    EXPECT_EQ(result.plan.deleteCount(), 3);
    EXPECT_EQ(result.plan.conflictCount(), 1);
    // The conflict adds both its files, 6 + 7 bytes; deletions add nothing.
    EXPECT_EQ(result.plan.totalBytes(), 13 + 3 + 2 + 1);
}

TEST(TwoWayDifferTest, DeleteGuardIsTakenPerSide) {
    // 12 local deletions among 40 local files trip it, however many remote files.
    {
        // Four times 12 is 48, more than the 40 local files. Measured against the 1028 remote
        // files (40 - 12 + 1000) the same deletions would look harmless.
        World w;
        for (int i = 0; i < 40; ++i)
            w.addSynced("f" + std::to_string(i));
        for (int i = 0; i < 12; ++i)
            w.remote.erase("f" + std::to_string(i));
        for (int i = 0; i < 1000; ++i)
            w.addRemote("r" + std::to_string(i), {1, {}, "v"});
        const auto result = w.compute();
        EXPECT_EQ(result.plan.deleteCount(), 12);
        EXPECT_EQ(result.plan.targetFileCount(), 1028);
        EXPECT_TRUE(result.plan.tripsDeleteGuard());
    }
    // 12 among 48 do not (48 is not more than 48).
    {
        // Exactly a quarter of the local files, so the boundary itself does not trip the guard.
        World w;
        for (int i = 0; i < 48; ++i)
            w.addSynced("f" + std::to_string(i));
        for (int i = 0; i < 12; ++i)
            w.remote.erase("f" + std::to_string(i));
        const auto result = w.compute();
        EXPECT_EQ(result.plan.deleteCount(), 12);
        EXPECT_FALSE(result.plan.tripsDeleteGuard());
    }
    // 6 local and 6 remote deletions: neither side reaches ten, although 12 in all.
    {
        // On each side 6 deletions meet 14 remaining files, which is more than a quarter. Only the
        // minimum of ten, applied to each side separately, keeps the guard quiet.
        World w;
        for (int i = 0; i < 20; ++i)
            w.addSynced("f" + std::to_string(i));
        for (int i = 0; i < 6; ++i)
            w.remote.erase("f" + std::to_string(i));
        // Starts at 6 so that the two groups do not overlap: a file gone from both sides would
        // only lose its row and not count as a deletion.
        for (int i = 6; i < 12; ++i)
            w.local.erase("f" + std::to_string(i));
        const auto result = w.compute();
        EXPECT_EQ(result.plan.deleteCount(), 12);
        EXPECT_FALSE(result.plan.tripsDeleteGuard());
    }
    // 10 remote deletions among 39 remote files trip it; the local count plays no part.
    {
        // Four times 10 is 40, just above 39, and 10 is the smallest number that can trip the
        // guard.
        World w;
        for (int i = 0; i < 39; ++i)
            w.addSynced("f" + std::to_string(i));
        for (int i = 0; i < 10; ++i)
            w.local.erase("f" + std::to_string(i));
        const auto result = w.compute();
        EXPECT_EQ(result.plan.deleteCount(), 10);
        EXPECT_EQ(result.plan.targetFileCount(), 39);
        EXPECT_TRUE(result.plan.tripsDeleteGuard());
    }
}

// The hasher was given no answer for this path. The error must come out of compute, since guessing
// "changed" or "unchanged" could plan an upload or a refreshed row on no evidence.
TEST(TwoWayDifferTest, AFileThatCannotBeHashedEndsTheComparison) {
    World w;
    w.addLocal("a", {5, 200});  // time moved: must be hashed
    w.addRemote("a", {5, {}, "v1"});
    w.addIndex("a", {5, 100, kMd5A, "v1"});
    EXPECT_THROW(w.compute(), std::runtime_error);
}

TEST(TwoWayDifferTest, StopsWhenCancelled) {
    World w;
    w.addSynced("a");
    std::stop_source stop;
    // Requested before the comparison starts. Cancelling has to show as an exception, because an
    // empty plan is also the proper result for this synced file.
    stop.request_stop();
    EXPECT_THROW(w.compute(stop.get_token()), CancelledError);
}

TEST(TwoWayDifferTest, EmptyInputsPlanNothing) {
    World w;
    const auto result = w.compute();
    EXPECT_TRUE(result.plan.ops().empty());
    // The guard holds a value even with nothing to compare: decided as false, not left undecided.
    EXPECT_EQ(result.plan.deleteGuard(), std::optional<bool>(false));
    EXPECT_FALSE(result.plan.tripsDeleteGuard());
}

}  // namespace
}  // namespace wendlemark
