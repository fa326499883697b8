/*
 * Runs whole sync cycles between a temporary local folder and a fake storage, with the index
 * database in between, and checks the events, the files on both sides and the rows each run
 * leaves. A test usually prepares the sides with writeLocal and putFile, calls run for one
 * direction, and often runs again to show that nothing is left to do. Folder, index and provider
 * last through a test, so each run builds on the rows of the one before. Cases that need a fresh
 * start swap the storage with useProvider and clear the pairing's rows. A run that fails early is
 * recognised by its event list ending at ScanStarted.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "diff/conflict_name.h"
#include "engine.h"
#include "testkit/forwarding_provider.h"
#include "testkit/run_fixture.h"
#include "util/md5.h"

namespace wendlemark {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using testkit::EventLog;
using testkit::FakeFailure;
using testkit::FakeFailureKind;
using testkit::FakeOp;
using testkit::FakePermanentError;
using testkit::FakeProviderOptions;

class SyncEngineTest : public testkit::RunFixture {};

// The events that open a run whose scan, listing and planning succeeded. A preview ends right
// after them.
const std::vector<std::string> kAppliedPrefix = {"ScanStarted", "ScanCompleted", "PlanReady"};

// Takes the smaller of n and the log's length, because resize would otherwise pad a short log with
// empty strings.
std::vector<std::string> head(const EventLog& log, std::size_t n) {
    std::vector<std::string> kinds = log.kinds();
    kinds.resize(std::min(n, kinds.size()));
    return kinds;
}

std::string md5(const std::string& text) {
    return Md5::ofBytes(text.data(), text.size());
}

// A missing file gets a text of its own, so a file that is absent both before and after compares
// equal, while one that appears in between does not.
std::string fileText(const std::string& path) {
    if (!fs::exists(path))
        return "<none>";
    return testkit::readFile(path);
}

// What a run asks the storage about paths its listing lacks, and what it
// does with the answer: the known ones only, never a new local file, and a
// file still there is left out with a note while a file really gone is
// deleted or sent as before.
TEST_F(SyncEngineTest, PathsTheListingLacksAreLookedUpBeforeTheRunActsOnTheirAbsence) {
    // The storage now leaves dot names out of its listing but still finds them when asked for one
    // path, so .hidden looks deleted without being so.
    provider().setHidesDotNames(true);
    writeLocal(".hidden", "dot");
    writeLocal("gone.txt", "deleted remotely");
    EXPECT_EQ(run(SyncDirection::twoWay).report().filesTransferred, 2);
    provider().removeFile("gone.txt");
    writeLocal("new.txt", "not uploaded yet");
    const std::string note = "not synced (left out of the server's listing): .hidden";

    const EventLog twoWay = run(SyncDirection::twoWay);
    EXPECT_THAT(
        twoWay.opEvents("OpCompleted"),
        UnorderedElementsAre("OpCompleted upload new.txt", "OpCompleted deleteLocal gone.txt"));
    EXPECT_THAT(twoWay.report().notes, ElementsAre(note));
    EXPECT_EQ(readLocal(".hidden"), "dot");
    EXPECT_EQ(provider().callCount(FakeOp::entryAt, ".hidden"), 1);
    EXPECT_EQ(provider().callCount(FakeOp::entryAt, "gone.txt"), 1);
    EXPECT_EQ(provider().callCount(FakeOp::entryAt, "new.txt"), 0);

    // A push does not send it again; a file it never synced is not asked.
    writeLocal("newer.txt", "another");
    const EventLog push = run(SyncDirection::push);
    EXPECT_THAT(push.opEvents("OpCompleted"), ElementsAre("OpCompleted upload newer.txt"));
    EXPECT_THAT(push.report().notes, ElementsAre(note));
    EXPECT_EQ(provider().callCount(FakeOp::entryAt, "newer.txt"), 0);

    // A pull asks about every local file the listing lacks, with a row or not.
    writeLocal("local-only.txt", "never synced");
    const EventLog pull = run(SyncDirection::pull);
    // new.txt and newer.txt were uploaded by the two runs above. local-only.txt is therefore the
    // one file that the storage really lacks, and a pull removes it.
    EXPECT_THAT(pull.opEvents("OpCompleted"),
                ElementsAre("OpCompleted deleteLocal local-only.txt"));
    EXPECT_THAT(pull.report().notes, ElementsAre(note));
    EXPECT_EQ(readLocal(".hidden"), "dot");

    // A look-up that fails ends the run before anything is planned.
    provider().injectFailure(
        {.op = FakeOp::entryAt, .times = 0, .kind = FakeFailureKind::permanent});
    EventLog failed;
    EXPECT_THROW(runInto(failed, SyncDirection::twoWay), FakePermanentError);
    // Only ScanStarted, because the look-ups come before ScanCompleted is reported. Taking the
    // failure for "not there" would have deleted .hidden locally.
    EXPECT_THAT(failed.kinds(), ElementsAre("ScanStarted"));
    EXPECT_EQ(readLocal(".hidden"), "dot");
}

TEST_F(SyncEngineTest, PushUploadsEverythingAndASecondRunDoesNothing) {
    writeLocal("a.txt", "alpha");
    writeLocal("dir/b.txt", "bravo!");
    EventLog first = run(SyncDirection::push);
    // Checks only the opening, since the operations that follow run at the same time and may
    // finish in either order.
    EXPECT_EQ(head(first, 3), kAppliedPrefix);
    EXPECT_EQ(first.kinds().back(), "CycleCompleted");
    EXPECT_THAT(first.opEvents("OpCompleted"),
                UnorderedElementsAre("OpCompleted upload a.txt", "OpCompleted upload dir/b.txt"));
    const SyncReport& report = first.report();
    EXPECT_EQ(report.status, SyncStatus::ok);
    EXPECT_EQ(report.pairingId, kPairingId);
    EXPECT_EQ(report.filesTransferred, 2);
    // "alpha" has 5 bytes and "bravo!" has 6.
    EXPECT_EQ(report.bytesTransferred, 11);
    EXPECT_EQ(report.filesDeleted, 0);
    // Transfers run on worker threads, yet their events must arrive on the thread that called the
    // run, so consumers need no locking.
    EXPECT_TRUE(first.allOnCreatingThread());

    EXPECT_EQ(provider().content("a.txt"), "alpha");
    EXPECT_EQ(provider().content("dir/b.txt"), "bravo!");
    EXPECT_EQ(provider().layoutMarker(), "1\n");
    const auto calls = provider().calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0].op, FakeOp::list);
    EXPECT_EQ(calls[1].op, FakeOp::ensureLayoutVersion) << "the marker follows the listing";

    const IndexMap index = rows();
    ASSERT_EQ(index.size(), 2u);
    const IndexEntry& a = index.at("a.txt");
    EXPECT_EQ(a.localSize, 5);
    EXPECT_EQ(a.contentHash, md5("alpha"));
    // The token recorded is the one the storage now lists, which is what lets the next run see the
    // file as unchanged.
    EXPECT_EQ(a.remoteRef, provider().entry("a.txt")->versionToken);
    struct stat st;
    ASSERT_EQ(::stat(local("a.txt").c_str(), &st), 0);
    // Seconds times 1,000,000 plus nanoseconds divided by 1000, with the rest cut off: 2 s and
    // 1999 ns give 2,000,001 microseconds. Rounding differently here and in the scan would make
    // files look edited.
    EXPECT_EQ(a.localMtime, st.st_mtim.tv_sec * 1'000'000 + st.st_mtim.tv_nsec / 1000);

    EventLog second = run(SyncDirection::push);
    EXPECT_THAT(second.kinds(),
                ElementsAre("ScanStarted", "ScanCompleted", "PlanReady", "CycleCompleted"));
    EXPECT_EQ(second.report().filesTransferred, 0);
    // Both uploads belong to the first run; the count covers the provider's whole life.
    EXPECT_EQ(provider().callCount(FakeOp::upload), 2);
}

TEST_F(SyncEngineTest, PullDownloadsAndNeverWritesTheLayoutMarker) {
    provider().putFile("x/y.txt", "remote content");
    provider().putFile("z.bin", "");
    EventLog log = run(SyncDirection::pull);
    EXPECT_EQ(log.report().status, SyncStatus::ok);
    EXPECT_EQ(readLocal("x/y.txt"), "remote content");
    EXPECT_EQ(readLocal("z.bin"), "");
    EXPECT_EQ(provider().callCount(FakeOp::ensureLayoutVersion), 0);
    EXPECT_EQ(provider().layoutMarker(), std::nullopt);
    const IndexMap index = rows();
    EXPECT_EQ(index.at("x/y.txt").contentHash, md5("remote content"));
    EXPECT_EQ(index.at("x/y.txt").remoteRef, provider().entry("x/y.txt")->versionToken);
    // An empty file gets the MD5 of zero bytes, not a missing hash.
    EXPECT_EQ(index.at("z.bin").contentHash, md5(""));
    // Downloads use temporary files on the way, and none may remain once the run has succeeded.
    EXPECT_THAT(testkit::temporaryFiles(root()), IsEmpty());

    // The next run sees both sides as they were left.
    EventLog again = run(SyncDirection::pull);
    EXPECT_EQ(again.count(SyncEventKind::OpStarted), 0);
}

TEST_F(SyncEngineTest, PreviewWritesNothingAnywhere) {
    useProvider(FakeProviderOptions{.checksums = true});
    writeLocal("same.txt", "unchanged");
    writeLocal("edit.txt", "before");
    writeLocal("gone.txt", "bye");
    writeLocal("touched.txt", "same bytes");
    provider().putFile("remote-edit.txt", "r1");
    run(SyncDirection::twoWay);
    // Four files were uploaded and one downloaded, each leaving a row.
    ASSERT_EQ(rows().size(), 5u);

    // Changes on both sides, including one that only a hash can settle.
    writeLocal("edit.txt", "after, longer");
    fs::remove(local("gone.txt"));
    writeLocal("new-local.txt", "n");
    // Moves the time by five seconds but leaves the bytes alone. Only the content can show that
    // the file is unchanged, and the preview may not store the new time in the row.
    fs::last_write_time(local("touched.txt"),
                        fs::last_write_time(local("touched.txt")) + std::chrono::seconds(5));
    provider().putFile("remote-edit.txt", "r2 changed");
    provider().putFile("new-remote.txt", "nr");

    const testkit::TreeState localBefore = testkit::treeState(root());
    const auto remoteBefore = testkit::snapshotRemote(provider());
    const IndexMap indexBefore = rows();
    const auto dbBefore = fileText(indexPath());
    // In WAL mode a write reaches the -wal file first, so comparing the main file alone could miss
    // one.
    const auto walBefore = fileText(indexPath() + "-wal");
    const int callsBefore = static_cast<int>(provider().calls().size());

    SyncRunOptions options = quick();
    options.previewOnly = true;
    EventLog log = run(SyncDirection::twoWay, options);

    EXPECT_THAT(log.kinds(), ElementsAre("ScanStarted", "ScanCompleted", "PlanReady"));
    const SyncPlan& plan = std::get<PlanReady>(log.events()[2]).plan;
    std::vector<std::string> ops;
    for (const SyncOp& op : plan.ops())
        ops.push_back(std::string(toName(op.kind)) + " " + op.relPath);
    // same.txt and touched.txt are absent because their bytes did not change. ElementsAre compares
    // the order as well, and the delete comes after the transfers.
    EXPECT_THAT(ops,
                ElementsAre("upload edit.txt", "upload new-local.txt", "download new-remote.txt",
                            "download remote-edit.txt", "deleteRemote gone.txt"));

    EXPECT_EQ(testkit::treeState(root()), localBefore);
    EXPECT_EQ(testkit::snapshotRemote(provider()), remoteBefore);
    EXPECT_EQ(fileText(indexPath()), dbBefore) << "the index file is byte-identical";
    EXPECT_EQ(fileText(indexPath() + "-wal"), walBefore);
    const IndexMap indexAfter = rows();
    ASSERT_EQ(indexAfter.size(), indexBefore.size());
    for (const auto& [path, row] : indexBefore) {
        EXPECT_EQ(indexAfter.at(path).localMtime, row.localMtime) << path;
        EXPECT_EQ(indexAfter.at(path).lastSyncedAtMs, row.lastSyncedAtMs) << path;
    }
    // Only the listing reached the provider: no marker, no transfer, no delete.
    const auto calls = provider().calls();
    // Exactly one call more than before, so nothing else can have slipped in between.
    ASSERT_EQ(static_cast<int>(calls.size()), callsBefore + 1);
    EXPECT_EQ(calls.back().op, FakeOp::list);
}

TEST_F(SyncEngineTest, DeleteGuardStopsUntilTheDeletesAreApproved) {
    useProvider(FakeProviderOptions{.checksums = true});
    for (int i = 0; i < 12; ++i)
        writeLocal("f" + std::to_string(i) + ".txt", "file " + std::to_string(i));
    run(SyncDirection::push);
    for (int i = 0; i < 12; ++i)
        fs::remove(local("f" + std::to_string(i) + ".txt"));
    // Equal on both sides but unknown to the index: the comparison confirms
    // it by hash and writes its row before anything is carried out.
    writeLocal("twin.txt", "twins");
    provider().putFile("twin.txt", "twins");

    EventLog stopped = run(SyncDirection::push);
    EXPECT_THAT(stopped.kinds(),
                ElementsAre("ScanStarted", "ScanCompleted", "PlanReady", "NeedsAttention"));
    const SyncPlan& plan = std::get<NeedsAttention>(stopped.events()[3]).plan;
    // The twelve removed files count as deletes. twin.txt is equal on both sides and adds none.
    EXPECT_EQ(plan.deleteCount(), 12);
    EXPECT_TRUE(plan.tripsDeleteGuard());
    // The twelve files plus twin.txt.
    EXPECT_EQ(provider().paths().size(), 13u) << "nothing was deleted";
    EXPECT_EQ(rows().count("twin.txt"), 1u) << "the comparison's rows are written before the guard";

    SyncRunOptions oneShort = quick();
    // An approval for 11 deletes does not cover a plan with 12, so the run stops again and deletes
    // nothing, not even the first eleven.
    oneShort.approvedDeleteCount = 11;
    EXPECT_EQ(run(SyncDirection::push, oneShort).kinds().back(), "NeedsAttention");
    EXPECT_EQ(provider().paths().size(), 13u);

    SyncRunOptions approved = quick();
    approved.approvedDeleteCount = 12;
    EventLog applied = run(SyncDirection::push, approved);
    EXPECT_EQ(applied.kinds().back(), "CycleCompleted");
    EXPECT_EQ(applied.report().filesDeleted, 12);
    EXPECT_EQ(provider().paths(), std::vector<std::string>{"twin.txt"});
    // The rows of the deleted files go with them, and twin.txt keeps the row that the stopped run
    // wrote.
    EXPECT_EQ(rows().size(), 1u);
    // Deletes run one by one, in plan order.
    std::vector<std::string> expected;
    // Builds the expected list from the plan that was shown when the run stopped. Each start is
    // followed at once by its completion, so two overlapping deletes would break the match.
    for (const SyncOp& op : plan.ops()) {
        expected.push_back("OpStarted deleteRemote " + op.relPath);
        expected.push_back("OpCompleted deleteRemote " + op.relPath);
    }
    EXPECT_EQ(applied.opEvents(), expected);
}

TEST_F(SyncEngineTest, ApprovedCountWithoutATrippedGuardChangesNothing) {
    writeLocal("keep.txt", "k");
    provider().putFile("old.txt", "o");
    SyncRunOptions options = quick();
    // A single delete does not trip the guard here, so 0 is not taken as a ban on deletes: old.txt
    // is removed remotely and keep.txt is uploaded.
    options.approvedDeleteCount = 0;
    EventLog log = run(SyncDirection::push, options);
    EXPECT_EQ(log.report().filesDeleted, 1);
    EXPECT_EQ(provider().paths(), std::vector<std::string>{"keep.txt"});
}

TEST_F(SyncEngineTest, UnsafeRemoteListingStopsTheRunBeforeAnything) {
    for (const char* bad : {"../escape", "/abs", "a//b", "c\\d", "./e"}) {
        // Puts the path into the listing as it is, the way a faulty or hostile server could send
        // it. Five are added, but the message names the first three.
        provider().addListingEntry(RemoteEntry{bad, 1, std::nullopt, std::nullopt, std::nullopt});
    }
    provider().putFile("fine.txt", "ok");
    EventLog log;
    try {
        runInto(log, SyncDirection::pull);
        FAIL() << "expected the run to fail";
    } catch (const StateError& error) {
        EXPECT_STREQ(
            error.what(),
            "Bad state: Remote listing contains unsafe paths, refusing to sync: ../escape, "
            "/abs, a//b");
    }
    EXPECT_THAT(log.kinds(), ElementsAre("ScanStarted"));
    // One bad path refuses the whole listing, so the harmless file is not downloaded either.
    EXPECT_FALSE(fs::exists(local("fine.txt")));
    EXPECT_TRUE(rows().empty());
}

// The remote folder was renamed away after five files were synced: a run
// that would read that as five remote deletions fails, before it writes
// anything on either side; a push, and a two-way pairing that never synced,
// take the missing root for an empty one and create it.
TEST_F(SyncEngineTest, AMissingRemoteRootNeverReadsAsEmptyWhereThatWouldDeleteFiles) {
    struct Case {
        const char* what;
        SyncDirection direction;
        bool synced;  // the index holds rows of the pairing
        bool fails;
    };
    const Case cases[] = {
        {"pull after a sync", SyncDirection::pull, true, true},
        {"first pull", SyncDirection::pull, false, true},
        {"two-way after a sync", SyncDirection::twoWay, true, true},
        {"first two-way", SyncDirection::twoWay, false, false},
        {"push after a sync", SyncDirection::push, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        useProvider({});
        // The cases share one index. Without this, the rows of the case before would make a
        // pairing that never synced look synced.
        index().removeAllForPairing(kPairingId);
        for (int i = 0; i < 5; ++i)
            writeLocal("f" + std::to_string(i) + ".txt", "content " + std::to_string(i));
        // A pull cannot set up its own synced state here: against an empty storage it would treat
        // the five local files as deleted. A push records the rows for it instead.
        if (c.synced)
            run(c.direction == SyncDirection::pull ? SyncDirection::push : c.direction);
        // Emptying the storage and then marking its root as missing imitates a folder that was
        // renamed away.
        for (const std::string& path : provider().paths())
            provider().removeFile(path);
        provider().setRootMissing(true);
        const auto before = testkit::treeState(root());
        const std::size_t callsBefore = provider().calls().size();

        EventLog log;
        if (c.fails) {
            EXPECT_THROW(runInto(log, c.direction), RemoteRootMissingError);
            EXPECT_THAT(log.kinds(), ElementsAre("ScanStarted"));
            EXPECT_EQ(testkit::treeState(root()), before) << "every local file stays";
            const auto calls = provider().calls();
            ASSERT_EQ(calls.size(), callsBefore + 1);
            EXPECT_EQ(calls.back().op, FakeOp::list) << "nothing written remotely, no marker";
            // The rows have to survive the failure. They are what tells a later run that these
            // files were synced once.
            EXPECT_EQ(rows().size(), c.synced ? 5u : 0u);
        } else {
            runInto(log, c.direction);
            EXPECT_EQ(log.report().status, SyncStatus::ok);
            // The files were removed from the storage above, so finding five again shows that the
            // run sent them all and made the root on the way.
            EXPECT_EQ(provider().paths().size(), 5u) << "the first sync creates the root";
            EXPECT_EQ(testkit::treeState(root()), before);
        }
    }

    // Previews write nothing, so there the listing itself meets the missing
    // root: a pull fails, a first two-way run plans to create it.
    useProvider({});
    // The five local files of the loop are still there, but with the rows gone the pairing counts
    // as never synced.
    index().removeAllForPairing(kPairingId);
    provider().setRootMissing(true);
    SyncRunOptions preview = quick();
    preview.previewOnly = true;
    EXPECT_THROW(run(SyncDirection::pull, preview), RemoteRootMissingError);
    const EventLog planned = run(SyncDirection::twoWay, preview);
    ASSERT_THAT(planned.kinds(), ElementsAre("ScanStarted", "ScanCompleted", "PlanReady"));
    // The five files of the loop, all planned as transfers even though the root does not exist
    // yet.
    EXPECT_EQ(std::get<PlanReady>(planned.events()[2]).plan.transferCount(), 5);
}

// Stores whose entity tags are 32 hex digits but no MD5 (server-side
// encryption): the token recorded at the last transfer keeps the next runs
// from transferring everything again.
TEST_F(SyncEngineTest, TagsThatAreNoMd5DoNotMakeEveryRunTransferAgain) {
    for (const SyncDirection direction :
         {SyncDirection::push, SyncDirection::pull, SyncDirection::twoWay}) {
        SCOPED_TRACE(std::string(toName(direction)));
        // The listing now carries checksums that look usable but do not match the MD5 of the
        // content. Comparing them with local hashes would report a change on every run.
        useProvider(FakeProviderOptions{.checksums = true, .opaqueChecksums = true});
        index().removeAllForPairing(kPairingId);
        fs::remove_all(root());
        fs::create_directories(root());
        writeLocal("here.txt", "written here");
        provider().putFile("there.txt", "written there");
        // A one-way run gets a file on its source side only, so it transfers one. The two-way run
        // keeps both files and transfers one each way.
        if (direction == SyncDirection::push)
            provider().removeFile("there.txt");
        if (direction == SyncDirection::pull)
            fs::remove(local("here.txt"));

        EventLog first = run(direction);
        EXPECT_EQ(first.report().filesTransferred, direction == SyncDirection::twoWay ? 2 : 1);
        EventLog second = run(direction);
        // The checksums still disagree with the local hashes, so only the recorded token can keep
        // this run idle.
        EXPECT_EQ(second.count(SyncEventKind::OpStarted), 0);

        // A real change still travels.
        if (direction == SyncDirection::pull) {
            // Writing the file gives it a new token, so ignoring the odd checksum must not hide a
            // true remote change.
            provider().putFile("there.txt", "changed there");
            EXPECT_EQ(run(direction).report().filesTransferred, 1);
            EXPECT_EQ(readLocal("there.txt"), "changed there");
        }
    }
}

TEST_F(SyncEngineTest, AnAppliedRunRemovesStaleTemporaryFilesAndSaysSo) {
    // Old enough to count as stale. fresh.txt.wendlemark-tmp keeps its current time and must
    // survive, since another run may still be writing it.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(25);
    writeLocal("a.txt.wendlemark-tmp", "left by a run that was killed");
    writeLocal("dir/b.bin.wendlemark-tmp", "and another");
    writeLocal("fresh.txt.wendlemark-tmp", "a download in progress elsewhere");
    for (const char* path : {"a.txt.wendlemark-tmp", "dir/b.bin.wendlemark-tmp"})
        fs::last_write_time(local(path), old);
    testkit::TempDir outside;
    testkit::writeFile(outside / "target", "never removed through a link");
    // The target is made old too, so a clean-up that followed the link would take it for stale.
    fs::last_write_time(outside / "target", old);
    fs::create_symlink(outside / "target", local("link.wendlemark-tmp"));
    const auto now = std::chrono::system_clock::now();
    provider().addTemporaryFile(".wendlemark/upload-1.wendlemark-tmp",
                                now - std::chrono::hours(30));
    provider().addTemporaryFile(".wendlemark/upload-2.wendlemark-tmp", now);

    // A preview removes nothing.
    SyncRunOptions preview = quick();
    preview.previewOnly = true;
    run(SyncDirection::push, preview);
    EXPECT_TRUE(fs::exists(local("a.txt.wendlemark-tmp")));
    EXPECT_EQ(provider().temporaryFiles().size(), 2u);

    // A pull touches only the local side.
    EventLog pull = run(SyncDirection::pull);
    // The notes name just the two old regular files, not the fresh one and not the link.
    EXPECT_THAT(pull.report().notes,
                UnorderedElementsAre("removed stale temporary file: a.txt.wendlemark-tmp",
                                     "removed stale temporary file: dir/b.bin.wendlemark-tmp"));
    EXPECT_FALSE(fs::exists(local("a.txt.wendlemark-tmp")));
    EXPECT_FALSE(fs::exists(local("dir/b.bin.wendlemark-tmp")));
    EXPECT_TRUE(fs::exists(local("fresh.txt.wendlemark-tmp")));
    EXPECT_TRUE(fs::is_symlink(local("link.wendlemark-tmp")));
    EXPECT_EQ(testkit::readFile(outside / "target"), "never removed through a link");
    // Both remote files remain, the old one included, because a pull does not write to the
    // storage.
    EXPECT_EQ(provider().temporaryFiles().size(), 2u);

    EventLog push = run(SyncDirection::push);
    EXPECT_THAT(
        push.report().notes,
        ElementsAre("removed stale remote temporary file: .wendlemark/upload-1.wendlemark-tmp"));
    // The push removes the 30-hour-old file and leaves the one that was just written.
    EXPECT_THAT(provider().temporaryFiles(), ElementsAre(".wendlemark/upload-2.wendlemark-tmp"));
}

TEST_F(SyncEngineTest, ScanFailureEndsTheRunAfterScanStarted) {
    // Removes the local root itself. Read as an empty folder, this would turn a push into
    // deletions on the storage.
    fs::remove_all(root());
    EventLog log;
    EXPECT_THROW(runInto(log, SyncDirection::push), PathNotFoundError);
    EXPECT_THAT(log.kinds(), ElementsAre("ScanStarted"));
    EXPECT_EQ(provider().callCount(FakeOp::ensureLayoutVersion), 0);

    // The storage is listed while the folder is scanned: a folder that
    // cannot be scanned still writes nothing remotely, and its failure is
    // the one reported even when the listing fails too.
    for (const bool listingFails : {false, true}) {
        // Starts each pass without earlier failures, so that only the second one has a listing
        // that fails as well.
        provider().clearFailures();
        if (listingFails)
            provider().injectFailure(
                {.op = FakeOp::list, .times = 0, .kind = FakeFailureKind::permanent});
        for (const SyncDirection direction :
             {SyncDirection::push, SyncDirection::pull, SyncDirection::twoWay}) {
            EventLog again;
            EXPECT_THROW(runInto(again, direction), PathNotFoundError) << listingFails;
            EXPECT_EQ(provider().callCount(FakeOp::ensureLayoutVersion), 0);
        }
    }
    // Covers all the runs above: none of them wrote the marker, whichever of the two steps failed.
    EXPECT_FALSE(provider().layoutMarker());
}

// Every direction lists the storage on a thread of its own while the run's
// thread scans the folder, so a run waits for the slower of the two; where
// the run writes the remote side, the layout marker follows both.
TEST_F(SyncEngineTest, TheListingOverlapsTheScanAndTheMarkerFollowsBoth) {
    // Forwards to the fixture's provider and notes which thread asked for the listing and how
    // often the remote clean-up was called.
    class ThreadRecording final : public testkit::ForwardingProvider {
    public:
        using ForwardingProvider::ForwardingProvider;
        std::vector<RemoteEntry> list(std::stop_token stop) override {
            listedOn = std::this_thread::get_id();
            return ForwardingProvider::list(stop);
        }
        std::vector<std::string> removeStaleTemporaryFiles(
            std::chrono::system_clock::time_point olderThan, std::stop_token stop) override {
            ++cleanUps;
            return ForwardingProvider::removeStaleTemporaryFiles(olderThan, stop);
        }
        std::thread::id listedOn;
        int cleanUps = 0;
    };
    writeLocal("dir/a.txt", "a");
    struct Case {
        SyncDirection direction;
        bool rootMissing;
        bool writesMarker;
    };
    for (const Case c :
         {Case{SyncDirection::push, false, true}, Case{SyncDirection::push, true, true},
          Case{SyncDirection::twoWay, true, true}, Case{SyncDirection::pull, false, false}}) {
        SCOPED_TRACE(std::string(toName(c.direction)) + (c.rootMissing ? ", root missing" : ""));
        useProvider({});
        index().removeAllForPairing(kPairingId);
        provider().setRootMissing(c.rootMissing);
        // Wraps the provider made for this case, so the calls still show up in provider().calls().
        ThreadRecording recording(provider());
        EventLog log;
        // Uses the engine directly, because the run has to go through the wrapper and not straight
        // to the fixture's provider.
        SyncEngine(index()).run(4, pairing(c.direction), recording, log.consumer(), quick());
        EXPECT_EQ(log.report().status, SyncStatus::ok);
        // A default-constructed id stands for no thread, so this check fails if the listing was
        // never requested. The next one requires that it ran on a thread other than the caller's.
        EXPECT_NE(recording.listedOn, std::thread::id());
        EXPECT_NE(recording.listedOn, std::this_thread::get_id()) << "listed while scanning";
        const auto calls = provider().calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0].op, FakeOp::list);
        if (c.writesMarker) {
            ASSERT_GE(calls.size(), 2u);
            EXPECT_EQ(calls[1].op, FakeOp::ensureLayoutVersion);
            EXPECT_EQ(provider().content("dir/a.txt"), "a") << "the root is made on the way";
            // A root the listing did not find holds nothing of ours to clean up.
            EXPECT_EQ(recording.cleanUps, c.rootMissing ? 0 : 1);
        }
    }
}

TEST_F(SyncEngineTest, ListingFailureEndsARunWhoseScanWentWell) {
    writeLocal("a.txt", "a");
    // The failure stays in force with times set to 0: both runs of the loop meet it.
    provider().injectFailure({.op = FakeOp::list, .times = 0, .kind = FakeFailureKind::permanent});
    for (const SyncDirection direction : {SyncDirection::pull, SyncDirection::push}) {
        EventLog log;
        EXPECT_THROW(runInto(log, direction), FakePermanentError);
        // Nothing is planned after a failed listing. For the pull this matters most, as an unread
        // listing taken for an empty one would mean deleting a.txt.
        EXPECT_THAT(log.kinds(), ElementsAre("ScanStarted"));
        EXPECT_EQ(provider().callCount(FakeOp::upload), 0);
    }
}

TEST_F(SyncEngineTest, TwoWayConflictKeepsBothVersionsOnBothSides) {
    writeLocal("docs/report.txt", "base");
    run(SyncDirection::twoWay);
    // Both sides now differ from the base that the first run recorded, and from each other, so
    // neither can simply replace the other.
    writeLocal("docs/report.txt", "mine, edited here");
    provider().putFile("docs/report.txt", "theirs, edited elsewhere");

    EventLog log = run(SyncDirection::twoWay);
    // The copy stays in the same folder, and the device and date go before the extension, so the
    // file keeps its type.
    const std::string copy = "docs/report (conflict from Laptop on " +
                             dateStamp(std::chrono::system_clock::now()) + ").txt";
    const SyncReport& report = log.report();
    EXPECT_EQ(report.status, SyncStatus::ok);
    ASSERT_EQ(report.conflicts.size(), 1u);
    EXPECT_EQ(report.conflicts[0].relPath, "docs/report.txt");
    EXPECT_EQ(report.conflicts[0].conflictRelPath, copy);
    EXPECT_EQ(report.conflicts[0].device, "Laptop");
    // One transfer is counted although data moved both ways: 17 bytes of the local version went up
    // as the copy and 24 bytes of the remote version came down, which makes the 41 bytes checked
    // next.
    EXPECT_EQ(report.filesTransferred, 1);
    EXPECT_EQ(report.bytesTransferred, 17 + 24);

    // The remote version takes the original name on both sides, and the local one lives on under
    // the copy's name.
    EXPECT_EQ(readLocal("docs/report.txt"), "theirs, edited elsewhere");
    EXPECT_EQ(readLocal(copy), "mine, edited here");
    EXPECT_EQ(provider().content("docs/report.txt"), "theirs, edited elsewhere");
    EXPECT_EQ(provider().content(copy), "mine, edited here");
    const IndexMap index = rows();
    EXPECT_EQ(index.at(copy).contentHash, md5("mine, edited here"));
    EXPECT_EQ(index.at(copy).remoteRef, provider().entry(copy)->versionToken);
    EXPECT_EQ(index.at("docs/report.txt").contentHash, md5("theirs, edited elsewhere"));

    EventLog again = run(SyncDirection::twoWay);
    EXPECT_EQ(again.count(SyncEventKind::OpStarted), 0) << "both versions are settled";
    EXPECT_TRUE(again.report().conflicts.empty());
}

// A storage whose uploads answer another token than its listings give (an
// SFTP server whose attributes of a file just written are a second off what
// its folder listing says): this device's own uploads must not read as
// remote changes on the next run.
TEST_F(SyncEngineTest, UploadsRecordTheTokenTheirFolderListingGivesOnceAFolder) {
    // An upload now returns another token than the one the listing gives for the same file. Stored
    // as it is, it would look like a remote change on the next run.
    useProvider(FakeProviderOptions{.uploadTokensDiffer = true});
    writeLocal("a.txt", "alpha");
    writeLocal("b.txt", "bravo");
    writeLocal("dir/c.txt", "charlie");
    writeLocal("dir/sub/d.txt", "delta");
    writeLocal("e.txt", "echo");
    EXPECT_EQ(run(SyncDirection::push).report().filesTransferred, 5);

    const IndexMap index = rows();
    for (const std::string path : {"a.txt", "b.txt", "dir/c.txt", "dir/sub/d.txt", "e.txt"}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(provider().entry(path));
        // The fake's entry holds the token that its listing shows, so the row must have been
        // corrected after the upload.
        EXPECT_EQ(index.at(path).remoteRef, provider().entry(path)->versionToken);
    }
    // a.txt, b.txt and e.txt share the root folder, c.txt is in dir and d.txt in dir/sub: five
    // uploads, but three folders to read back.
    EXPECT_EQ(provider().callCount(FakeOp::listFolder), 3) << "one listing per folder";
    EXPECT_EQ(provider().callCount(FakeOp::listFolder, "dir"), 1);
    EXPECT_EQ(provider().callCount(FakeOp::listFolder, "dir/sub"), 1);

    EventLog again = run(SyncDirection::push);
    EXPECT_EQ(again.count(SyncEventKind::OpStarted), 0) << "nothing is sent again";

    // An edit after the push, in a two-way pairing: an upload, no conflict.
    EXPECT_EQ(run(SyncDirection::twoWay).count(SyncEventKind::OpStarted), 0);
    // Only the local side changes. If the recorded token were the upload's own, the remote side
    // would seem changed too and this would end as a conflict.
    writeLocal("dir/c.txt", "charlie, edited");
    EventLog edited = run(SyncDirection::twoWay);
    EXPECT_THAT(edited.opEvents("OpCompleted"), ElementsAre("OpCompleted upload dir/c.txt"));
    EXPECT_TRUE(edited.report().conflicts.empty());
    EXPECT_EQ(provider().content("dir/c.txt"), "charlie, edited");
    EXPECT_EQ(run(SyncDirection::twoWay).count(SyncEventKind::OpStarted), 0);
}

TEST_F(SyncEngineTest, AFailedUploadStillLetsItsFolderBeReadBackForTheOthers) {
    useProvider(FakeProviderOptions{.uploadTokensDiffer = true});
    // The failure is tied to one path, so the other two uploads into the same folder succeed.
    provider().injectFailure(FakeFailure{.op = FakeOp::upload,
                                         .relPath = "dir/b.txt",
                                         .times = 0,
                                         .kind = FakeFailureKind::permanent});
    writeLocal("dir/a.txt", "alpha");
    writeLocal("dir/b.txt", "bravo");
    writeLocal("dir/c.txt", "charlie");
    const EventLog log = run(SyncDirection::push);
    // One failed file makes the run partial; it does not throw or stop the remaining transfers.
    EXPECT_EQ(log.report().status, SyncStatus::partial);
    EXPECT_EQ(provider().callCount(FakeOp::listFolder, "dir"), 1);
    const IndexMap index = rows();
    // Without a row, the file stays new to the index, so a later run will try to upload it again.
    EXPECT_EQ(index.count("dir/b.txt"), 0u);
    for (const std::string path : {"dir/a.txt", "dir/c.txt"})
        EXPECT_EQ(index.at(path).remoteRef, provider().entry(path)->versionToken) << path;
}

TEST_F(SyncEngineTest, AConflictCopyRecordsTheListedTokenToo) {
    useProvider(FakeProviderOptions{.uploadTokensDiffer = true});
    writeLocal("docs/report.txt", "base");
    run(SyncDirection::twoWay);
    writeLocal("docs/report.txt", "mine, edited here");
    provider().putFile("docs/report.txt", "theirs, edited elsewhere");

    const EventLog log = run(SyncDirection::twoWay);
    const SyncReport& report = log.report();
    ASSERT_EQ(report.conflicts.size(), 1u) << report.toJsonText();
    // Takes the name from the report, so this test does not depend on how the copy's name is
    // built.
    const std::string copy = report.conflicts[0].conflictRelPath;
    ASSERT_EQ(rows().count(copy), 1u) << copy;
    // The copy is uploaded as part of the conflict and not as a plain upload, so its token needs
    // the same correction.
    EXPECT_EQ(rows().at(copy).remoteRef, provider().entry(copy)->versionToken);
    EXPECT_EQ(run(SyncDirection::twoWay).count(SyncEventKind::OpStarted), 0);
}

TEST_F(SyncEngineTest, AStoppedRunStillRecordsTheListedTokensOfTheUploadsItFinished) {
    // Each file takes four chunks of 1024 bytes at 20 ms apiece. That leaves ample time for the
    // stop to arrive before the sixth file is done.
    useProvider(FakeProviderOptions{.uploadTokensDiffer = true,
                                    .chunkLatency = std::chrono::milliseconds(20),
                                    .chunkSize = 1024});
    for (int i = 0; i < 6; ++i)
        writeLocal("dir/f" + std::to_string(i) + ".bin", std::string(4096, 'x'));
    std::stop_source source;
    EventLog log;
    const auto record = log.consumer();
    SyncEngine engine(index());
    EXPECT_THROW(engine.run(
                     1, pairing(SyncDirection::push), provider(),
                     [&](const SyncEvent& event) {
                         record(event);
                         // Asks for the stop from inside the consumer, as soon as a first upload
                         // is complete. The first argument of the run is 1, so the files go one
                         // after another.
                         if (std::holds_alternative<OpCompleted>(event))
                             source.request_stop();
                     },
                     quick(), source.get_token()),
                 CancelledError);
    const IndexMap stopped = rows();
    // At least one upload must have been recorded and at least one must be missing; otherwise the
    // checks below would prove nothing.
    ASSERT_FALSE(stopped.empty());
    ASSERT_LT(stopped.size(), 6u) << "the run was stopped before its end";
    // The read-back has to happen even though the run was stopped. With the uploads' own tokens
    // left in the rows, these files would look changed remotely.
    for (const auto& [path, row] : stopped)
        EXPECT_EQ(row.remoteRef, provider().entry(path)->versionToken) << path;

    // The next run sends only what the stopped one did not.
    const EventLog next = run(SyncDirection::push);
    // With one file recorded before the stop, for example, five remain to be sent.
    EXPECT_EQ(next.report().filesTransferred, static_cast<std::int64_t>(6 - stopped.size()));
    EXPECT_EQ(run(SyncDirection::push).count(SyncEventKind::OpStarted), 0);
}

TEST_F(SyncEngineTest, UploadsThatReturnTheListedTokenAskForNoListing) {
    writeLocal("a.txt", "alpha");
    writeLocal("dir/b.txt", "bravo");
    run(SyncDirection::push);
    // The default storage returns the listed token from an upload already, so reading the folder
    // back would be a wasted request.
    EXPECT_EQ(provider().callCount(FakeOp::listFolder), 0);
}

TEST_F(SyncEngineTest, AFailedReadBackKeepsTheUploadsOwnTokenAndTheRunOk) {
    useProvider(FakeProviderOptions{.uploadTokensDiffer = true});
    provider().injectFailure(
        {.op = FakeOp::listFolder, .times = 0, .kind = FakeFailureKind::permanent});
    writeLocal("a.txt", "alpha");
    const EventLog log = run(SyncDirection::push);
    const SyncReport& report = log.report();
    // The file itself arrived, so failing to read its folder back is not an error of the run.
    EXPECT_EQ(report.status, SyncStatus::ok);
    // The fake's upload answers with the listed token plus "+1s". This value therefore shows that
    // the row fell back to the upload's own token.
    EXPECT_EQ(rows().at("a.txt").remoteRef,
              provider().entry("a.txt")->versionToken.value() + "+1s");
}

// The plan of a run's PlanReady: what a preview shows.
std::vector<std::string> plannedOps(const EventLog& log) {
    std::vector<std::string> ops;
    for (const SyncEvent& event : log.events()) {
        // Other events are passed over, so a log without a PlanReady gives an empty list, the same
        // as an empty plan.
        if (const auto* ready = std::get_if<PlanReady>(&event)) {
            for (const SyncOp& op : ready->plan.ops())
                ops.push_back(std::string(toName(op.kind)) + " " + op.relPath);
        }
    }
    return ops;
}

// What a kill between a transfer and its index row leaves in a two-way
// pairing on storage without checksums: both sides hold the same new bytes,
// the index the old ones. The preview lists exactly what the run then does:
// no conflict for the file both sides hold alike, one for each that differs,
// also at the same size.
TEST_F(SyncEngineTest, APreviewAfterAKillPlansExactlyWhatTheRunDoes) {
    writeLocal("same.txt", "base");
    writeLocal("same-size.txt", "base");
    writeLocal("differs.txt", "base");
    run(SyncDirection::twoWay);
    writeLocal("same.txt", "the new version");
    provider().putFile("same.txt", "the new version");
    // Both texts are six bytes long, so equal sizes must not pass for equal content.
    writeLocal("same-size.txt", "mine 1");
    provider().putFile("same-size.txt", "them 2");
    writeLocal("differs.txt", "mine, and longer");
    provider().putFile("differs.txt", "theirs");

    SyncRunOptions preview = quick();
    preview.previewOnly = true;
    const EventLog previewed = run(SyncDirection::twoWay, preview);
    // same.txt changed on both sides as well but holds the same bytes on each, so it is missing
    // from the plan.
    EXPECT_THAT(plannedOps(previewed),
                ElementsAre("conflict differs.txt", "conflict same-size.txt"));
    EXPECT_EQ(rows().at("same.txt").contentHash, md5("base")) << "a preview writes no row";

    const EventLog ran = run(SyncDirection::twoWay);
    EXPECT_EQ(plannedOps(ran), plannedOps(previewed));
    EXPECT_EQ(ran.report().conflicts.size(), 2u);
    EXPECT_EQ(readLocal("same.txt"), "the new version");
    // The applied run, unlike the preview, settles same.txt by writing the shared content's hash
    // and the current token into its row, without a transfer.
    EXPECT_EQ(rows().at("same.txt").contentHash, md5("the new version"));
    EXPECT_EQ(rows().at("same.txt").remoteRef, provider().entry("same.txt")->versionToken);
    EXPECT_TRUE(plannedOps(run(SyncDirection::twoWay)).empty());
}

TEST_F(SyncEngineTest, FilteredPathsAreNeitherTransferredNorDeleted) {
    // Push: a local file a size rule rejects while its remote copy exists.
    writeLocal("big.bin", std::string(50, 'b'));
    provider().putFile("big.bin", "old");
    // The row makes big.bin a known file. A run that merely failed to see the local copy would
    // read it as deleted and remove the remote one.
    index().upsert(kPairingId, IndexEntry{"big.bin", 3, 1, std::nullopt, std::nullopt, 1});
    // Pull side of the same rules: remote files below an excluded folder,
    // local files there that the scan never enters.
    provider().putFile("cache/r.txt", "remote");
    writeLocal("cache/l.txt", "local");
    // The engine's own temporary files, on both sides.
    provider().putFile("x.txt.wendlemark-tmp", "partial");
    writeLocal("y.txt.wendlemark-tmp", "partial");
    // The size rule hits the 50-byte local file but not the 3-byte remote copy. If each side were
    // filtered by itself, the path would seem to exist remotely only, so an exclusion on one side
    // has to hold for both.
    const std::vector<FilterRule> rules = {
        FilterRule(FilterAction::exclude, "big.bin", FilterTarget::files, {.minSizeBytes = 10}),
        FilterRule(FilterAction::exclude, "cache", FilterTarget::folders)};

    for (SyncDirection direction :
         {SyncDirection::push, SyncDirection::pull, SyncDirection::twoWay}) {
        SCOPED_TRACE(toName(direction));
        EventLog log = run(direction, quick(), 4, rules);
        // Counts starts and not completions, so even an operation that was tried and failed would
        // be noticed. The failure text lists what was started.
        EXPECT_EQ(log.count(SyncEventKind::OpStarted), 0)
            << ::testing::PrintToString(log.opEvents());
    }
    EXPECT_EQ(provider().content("big.bin"), "old");
    EXPECT_EQ(provider().content("cache/r.txt"), "remote");
    EXPECT_EQ(provider().content("x.txt.wendlemark-tmp"), "partial");
    EXPECT_FALSE(provider().content("y.txt.wendlemark-tmp"));
    EXPECT_EQ(readLocal("cache/l.txt"), "local");
    // A pull must not create files inside the excluded folder, nor bring down another run's
    // temporary file.
    EXPECT_FALSE(fs::exists(local("cache/r.txt")));
    EXPECT_FALSE(fs::exists(local("x.txt.wendlemark-tmp")));
    EXPECT_EQ(rows().count("big.bin"), 1u) << "an excluded path keeps its row";
}

TEST_F(SyncEngineTest, TwoWayDropsRowsOfFilesGoneOnBothSidesUnlessExcluded) {
    // Both rows describe files that neither side has; they differ only in that the second lies
    // below an excluded folder.
    index().upsert(kPairingId, IndexEntry{"gone.txt", 1, 1, std::nullopt, std::nullopt, 1});
    index().upsert(kPairingId, IndexEntry{"hidden/gone.txt", 1, 1, std::nullopt, std::nullopt, 1});
    run(SyncDirection::twoWay, quick(), 4,
        {FilterRule(FilterAction::exclude, "hidden", FilterTarget::folders)});
    const IndexMap index = rows();
    EXPECT_EQ(index.count("gone.txt"), 0u);
    // The filter keeps the run from judging this path, so finding no file there is no proof that
    // it is gone.
    EXPECT_EQ(index.count("hidden/gone.txt"), 1u);
}

TEST_F(SyncEngineTest, UnsafeLocalNamesAreNamedInTheReport) {
    writeLocal("ok.txt", "fine");
    // A backslash is an ordinary character in a local file name here, but the relative path rule
    // refuses it. The file is left out with a note, and the run still counts as ok.
    writeLocal("back\\slash.txt", "cannot travel");
    EventLog log = run(SyncDirection::push);
    EXPECT_EQ(provider().paths(), std::vector<std::string>{"ok.txt"});
    EXPECT_THAT(log.report().notes, ElementsAre("not synced (unsafe name): back\\slash.txt"));
    EXPECT_EQ(log.report().status, SyncStatus::ok);
}

TEST_F(SyncEngineTest, ConsumerThatStopsListeningEndsTheRun) {
    writeLocal("a.txt", "a");
    std::stop_source source;
    EventLog log;
    SyncEngine engine(index());
    const auto record = log.consumer();
    EXPECT_THROW(engine.run(
                     4, pairing(SyncDirection::push), provider(),
                     [&](const SyncEvent& event) {
                         record(event);
                         // The stop comes from inside the consumer, on the last event before any
                         // operation starts. The run must notice it before the first upload and
                         // end with CancelledError.
                         if (std::holds_alternative<PlanReady>(event))
                             source.request_stop();
                     },
                     quick(), source.get_token()),
                 CancelledError);
    EXPECT_THAT(log.kinds(), ElementsAre("ScanStarted", "ScanCompleted", "PlanReady"));
    EXPECT_EQ(provider().callCount(FakeOp::upload), 0);
}

TEST_F(SyncEngineTest, EventsOfConcurrentTransfersReachTheConsumerOnTheRunThreadInOrder) {
    useProvider(
        FakeProviderOptions{.chunkLatency = std::chrono::milliseconds(1), .chunkSize = 4096});
    std::vector<std::string> expectedStarts;
    for (int i = 0; i < 40; ++i) {
        // The zero in front keeps name order and number order the same, from f00 to f39. Without
        // it f10 would sort before f2 and the expected starts would be wrong.
        const std::string name = (i < 10 ? "f0" : "f") + std::to_string(i) + ".bin";
        // Sizes cycle through 4096, 8192 and 12288 bytes, so transfers that start together finish
        // at different times.
        writeLocal(name, std::string(static_cast<std::size_t>(4096 * (1 + i % 3)), 'x'));
        expectedStarts.push_back("OpStarted upload " + name);
    }
    EventLog log = run(SyncDirection::push, quick(), 8);
    EXPECT_TRUE(log.allOnCreatingThread());
    EXPECT_EQ(log.opEvents("OpStarted"), expectedStarts) << "transfers start in plan order";
    EXPECT_EQ(log.count(SyncEventKind::OpCompleted), 40);
    // Guards the test itself: with one transfer at a time, the order checked here would come about
    // without any effort.
    EXPECT_GT(provider().maxConcurrentTransfers(), 1);
    // Per operation: started, then completed.
    std::map<std::string, int> state;
    for (const std::string& line : log.opEvents()) {
        // The path is whatever follows the last space, which works because these names contain
        // none.
        const std::string path = line.substr(line.rfind(' ') + 1);
        if (line.starts_with("OpStarted")) {
            // The counter goes from 0 to 1 at the start and from 1 to 2 at the completion. A
            // second start, or a completion that comes first, finds the wrong value.
            EXPECT_EQ(state[path]++, 0) << line;
        } else {
            EXPECT_EQ(state[path]++, 1) << line;
        }
    }
}

// The kernel threads that list and download: thread ids from gettid, which
// the kernel does not hand out again soon, unlike std::thread::id.
class ThreadRecordingProvider : public testkit::ForwardingProvider {
public:
    using ForwardingProvider::ForwardingProvider;

    std::vector<RemoteEntry> list(std::stop_token stop) override {
        note(listing);
        return inner().list(stop);
    }
    void openDownload(const std::string& relPath, const ByteSink& sink,
                      std::stop_token stop) override {
        note(downloads);
        inner().openDownload(relPath, sink, stop);
    }
    // All three ways to open a download are recorded, so the result does not depend on which of
    // them the engine uses.
    void openDownloadOfSize(const std::string& relPath, std::int64_t listedSize,
                            const ByteSink& sink, std::stop_token stop) override {
        note(downloads);
        inner().openDownloadOfSize(relPath, listedSize, sink, stop);
    }
    void openListedDownload(const RemoteEntry& listed, const ByteSink& sink,
                            std::stop_token stop) override {
        note(downloads);
        inner().openListedDownload(listed, sink, stop);
    }

    // Read by the test only after the run has returned, which is why these sets are taken without
    // the lock.
    std::set<pid_t> listing;
    std::set<pid_t> downloads;

private:
    void note(std::set<pid_t>& into) {
        // Several downloads run at once and insert into the same set, so each insertion needs the
        // lock.
        std::lock_guard lock(mutex_);
        into.insert(::gettid());
    }
    std::mutex mutex_;
};

// A run's work lands on the threads that did it in the run before (and so
// in the same malloc arenas, which reuse what they hold rather than each
// growing in turn to the largest work of a run).
TEST_F(SyncEngineTest, RunAfterRunTheListingAndTheTransfersGoToTheSameThreads) {
    useProvider(
        FakeProviderOptions{.chunkLatency = std::chrono::milliseconds(1), .chunkSize = 1024});
    std::vector<std::set<pid_t>> listings;
    std::vector<std::set<pid_t>> downloads;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 40; ++i) {
            // The letter changes from a to c with the rounds while the size stays 4096, so each
            // round's pull finds all 40 files changed and has work for every thread.
            provider().putFile("f" + std::to_string(i) + ".bin",
                               std::string(4096, static_cast<char>('a' + round)));
        }
        // Recorder and engine are both new in each round. Threads that come back can therefore not
        // belong to a single engine object.
        ThreadRecordingProvider recording(provider());
        SyncEngine engine(index());
        EventLog log;
        engine.run(4, pairing(SyncDirection::pull), recording, log.consumer(), quick());
        ASSERT_EQ(log.report().filesTransferred, 40) << "round " << round;
        listings.push_back(recording.listing);
        downloads.push_back(recording.downloads);
    }
    ASSERT_EQ(listings[0].size(), 1u);
    // The run is given 4 as its first argument, and the 40 slowed-down files keep four threads
    // busy.
    EXPECT_EQ(downloads[0].size(), 4u);
    EXPECT_EQ(listings[0].count(::gettid()), 0u) << "the listing has a thread of its own";
    // The listing thread takes no downloads, so the two kinds of work stay on separate threads.
    EXPECT_EQ(downloads[0].count(*listings[0].begin()), 0u);
    // Compares kernel thread ids with those of the first round: threads that were ended and
    // started anew would show up under other ids.
    for (std::size_t round = 1; round < listings.size(); ++round) {
        EXPECT_EQ(listings[round], listings[0]) << "round " << round;
        EXPECT_EQ(downloads[round], downloads[0]) << "round " << round;
    }
}

}  // namespace
}  // namespace wendlemark
