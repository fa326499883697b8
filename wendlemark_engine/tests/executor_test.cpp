/*
 * Runs sync cycles against a temporary folder, an SQLite index file and a fake remote side, and
 * checks what carrying out a plan leaves behind. A typical case prepares files, lets a run report
 * its events to a consumer that records them, and then compares the report, the index rows and the
 * contents of both sides. Trouble comes from failures injected into the fake provider, from hooks
 * it calls during a transfer, or from a consumer that changes files on PlanReady. Index and
 * provider belong to the fixture, so a second run in one test continues from the first.
 */
#include "apply/executor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "diff/conflict_name.h"
#include "testkit/forwarding_provider.h"
#include "testkit/remote_files.h"
#include "testkit/run_fixture.h"
#include "util/md5.h"

namespace wendlemark {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testkit::EventLog;
using testkit::FakeFailure;
using testkit::FakeFailureKind;
using testkit::FakeOp;
using testkit::FakeProvider;
using testkit::FakeProviderOptions;
using testkit::TempDir;

// Holds what several cases share: the expected name of a conflict copy, a ready-made conflict, and
// runs with a consumer of their own that can change files or ask for a stop while the run is under
// way.
class ExecutorTest : public testkit::RunFixture {
protected:
    // The conflict copy name a run of today gives a path.
    static std::string copyOf(const std::string& relPath, int attempt = 0) {
        // Asks conflictName itself for the name, with today's date, so the tests contain no
        // literal copy names. Attempt 0 is the first choice; attempt 1 is the name a run takes
        // when the first is already occupied.
        return conflictName(relPath, kDevice, dateStamp(std::chrono::system_clock::now()), attempt);
    }

    // A two-way pairing whose a.txt was synced and then edited on both sides.
    void arrangeConflict() {
        // The first run records "base" as the state both sides share. The edits then have 12 and 6
        // bytes against its 4, so both sides differ from the row by size already and do not depend
        // on a newer file time.
        writeLocal("a.txt", "base");
        run(SyncDirection::twoWay);
        writeLocal("a.txt", "mine, longer");
        provider().putFile("a.txt", "theirs");
    }

    // The event is recorded first and the action then runs inside its delivery. The run goes on to
    // its operations only after the consumer returns, so the change falls exactly between planning
    // and carrying out.
    SyncEventConsumer onPlanReady(EventLog& log, std::function<void()> action) {
        return [record = log.consumer(), action = std::move(action)](const SyncEvent& event) {
            record(event);
            if (std::holds_alternative<PlanReady>(event))
                action();
        };
    }

    // Each call makes a new engine over the fixture's index and provider, so whatever one run
    // passes on to the next lies in those two and not in an engine.
    void runWith(const SyncEventConsumer& consumer, SyncDirection direction,
                 SyncRunOptions options = quick(), int concurrency = 4, std::stop_token stop = {}) {
        SyncEngine engine(index());
        engine.run(concurrency, pairing(direction), provider(), consumer, options, stop);
    }
};

TEST_F(ExecutorTest, AnUploadKeepsItsUnfinishedMarkOnlyWhenItStartedAndDidNotFinish) {
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"})
        writeLocal(name, name);
    // Reads the marks back from the index, which is where a later run would find them; sorted, so
    // that the order of the stored rows does not matter.
    const auto marked = [this] {
        std::vector<std::string> paths;
        for (const UnfinishedUpload& u : index().loadUnfinishedUploads(kPairingId))
            paths.push_back(u.relPath);
        std::sort(paths.begin(), paths.end());
        return paths;
    };
    // One worker, stopped once b.txt has started (after a.txt is done; its
    // upload waits for the stop); c.txt and d.txt never start.
    std::stop_source stop;
    // Holds the upload of b.txt back until the stop has been asked for, so it cannot finish first.
    // The deadline of 10 seconds keeps the test from hanging if the stop never comes.
    provider().beforeUploadReads([&stop](const std::string& relPath) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (relPath == "b.txt" && !stop.stop_requested() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
    });
    EventLog log;
    // Asks for the stop when b.txt is reported as started. With a single worker a.txt is finished
    // by then, and no worker is free to take up c.txt.
    const SyncEventConsumer consumer = [&, record = log.consumer()](const SyncEvent& event) {
        record(event);
        const auto* started = std::get_if<OpStarted>(&event);
        if (started != nullptr && started->op.relPath == "b.txt")
            stop.request_stop();
    };
    EXPECT_THROW(runWith(consumer, SyncDirection::twoWay, quick(), 1, stop.get_token()),
                 CancelledError);
    // a.txt finished and lost its mark, b.txt started and keeps it, and the other two never got
    // one. A mark on c.txt or d.txt would mean that marks are set before an upload starts.
    EXPECT_EQ(marked(), std::vector<std::string>{"b.txt"});

    // The next run finishes all three and leaves no mark.
    provider().beforeUploadReads({});
    // Three and not four: a.txt got its index row in the stopped run and needs no second transfer.
    EXPECT_EQ(run(SyncDirection::twoWay).report().filesTransferred, 3);
    EXPECT_THAT(marked(), IsEmpty());
}

// Measured with the steady clock, so a change of the system's time during a run cannot falsify the
// result.
double secondsFor(const std::function<void()>& fn) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The speed-up is a property of the optimised build. Under ThreadSanitizer
// a thread takes about 10 ms to start and every wake-up is slow, so on a
// busy machine the same run shows only part of it; there the test still
// drives eight transfers at once (which is what the sanitizer is for) and
// asks only for a clear overlap.
#if defined(__SANITIZE_THREAD__)
constexpr double kMinimumSpeedUp = 3.0;
#else
// One worker needs at least 48 * 80 ms = 3.84 s, and eight need six rounds, 0.48 s, so the best
// possible factor is 8. A factor of 6 lets the eight take up to 0.64 s before the test fails.
constexpr double kMinimumSpeedUp = 6.0;
#endif

TEST_F(ExecutorTest, EightWorkersOverlapTransfers) {
    // Every transfer waits 2 x 40 ms on the fake remote side (one wait per
    // chunk read, the last one finding the end), so the execution's time is
    // the latency it cannot overlap. The report's duration covers the
    // execution alone, which is what the number of workers governs.
    const auto timedPush = [](int concurrency, int* maxInFlight) {
        // Folders, index and remote side are new for each measurement. With a shared index or
        // remote side the second push would find the files already synced and have nothing to
        // time.
        TempDir localDir;
        TempDir dataDir;
        for (int i = 0; i < 48; ++i)
            testkit::writeFile(localDir / ("f" + std::to_string(i)), "content");
        SqliteIndexStore store((dataDir / "sync_index.db").string());
        FakeProvider remote(FakeProviderOptions{.chunkLatency = 40ms});
        EventLog log;
        SyncEngine(store).run(concurrency,
                              PairingConfig{"p", localDir.str(), SyncDirection::push, {}, "d"},
                              remote, log.consumer());
        EXPECT_EQ(log.report().filesTransferred, 48);
        *maxInFlight = remote.maxConcurrentTransfers();
        return static_cast<double>(log.report().durationMs);
    };
    int oneInFlight = 0;
    int eightInFlight = 0;
    const double one = timedPush(1, &oneInFlight);
    const double eight = timedPush(8, &eightInFlight);
    EXPECT_EQ(oneInFlight, 1);
    EXPECT_EQ(eightInFlight, 8);
    // The lower bound of 1 ms keeps the division defined if a duration were reported as 0.
    EXPECT_GE(one / std::max(eight, 1.0), kMinimumSpeedUp)
        << "1 worker " << one << " ms, 8 workers " << eight << " ms";
}

// A provider whose transfers wait on replies more than on bytes asks for
// two transfers per lane; more than two it does not get.
TEST(ExecutorConcurrencyTest, EachLaneCarriesTheTransfersItsProviderAsksFor) {
    struct Case {
        int concurrency;
        int perLane;
        int inFlight;
    };
    // The expected number is lanes times transfers per lane, after both are brought into range: 2
    // * 1 = 2 and 2 * 2 = 4. With 3 and 5 the five is cut to two, which gives 6, and 0 lanes count
    // as one, which gives 2.
    for (const Case c : {Case{2, 1, 2}, Case{2, 2, 4}, Case{3, 5, 6}, Case{0, 2, 2}}) {
        SCOPED_TRACE(std::to_string(c.concurrency) + " lanes, " + std::to_string(c.perLane));
        TempDir localDir;
        TempDir dataDir;
        // Sixteen files are more than the six transfers of the largest case, and each takes long
        // enough that the slots fill up; with too few files the peak would measure the files and
        // not the limit.
        for (int i = 0; i < 16; ++i)
            testkit::writeFile(localDir / ("f" + std::to_string(i)), "content");
        SqliteIndexStore store((dataDir / "sync_index.db").string());
        FakeProvider remote(
            FakeProviderOptions{.chunkLatency = 30ms, .transfersPerLane = c.perLane});
        EventLog log;
        SyncEngine(store).run(c.concurrency,
                              PairingConfig{"p", localDir.str(), SyncDirection::push, {}, "d"},
                              remote, log.consumer());
        EXPECT_EQ(log.report().filesTransferred, 16);
        EXPECT_EQ(remote.maxConcurrentTransfers(), c.inFlight);
    }
}

TEST(ExecutorConcurrencyTest, ConcurrencyOfZeroOrLessRunsOneWorker) {
    for (int concurrency : {0, -3}) {
        SCOPED_TRACE(concurrency);
        TempDir localDir;
        TempDir dataDir;
        for (int i = 0; i < 4; ++i)
            testkit::writeFile(localDir / ("f" + std::to_string(i)), "x");
        SqliteIndexStore store((dataDir / "sync_index.db").string());
        FakeProvider remote(FakeProviderOptions{.chunkLatency = 2ms});
        EventLog log;
        SyncEngine(store).run(concurrency,
                              PairingConfig{"p", localDir.str(), SyncDirection::push, {}, "d"},
                              remote, log.consumer());
        EXPECT_EQ(log.report().filesTransferred, 4);
        // Exactly one: a count below one must neither leave the run without a worker nor turn into
        // a large number.
        EXPECT_EQ(remote.maxConcurrentTransfers(), 1);
    }
}

TEST_F(ExecutorTest, TransientErrorsAreRetriedAfterHalfASecondAndThenASecond) {
    writeLocal("a.txt", "alpha");
    // The failure is used up after two attempts, so the third succeeds; that makes the three calls
    // counted below.
    provider().injectFailure(FakeFailure{.op = FakeOp::upload, .relPath = "a.txt", .times = 2});
    EventLog log;
    // Uses the default options instead of quick(), because the real waits are what is measured:
    // 500 ms after the first failure and 1000 ms after the second.
    const double seconds = secondsFor([&] { runInto(log, SyncDirection::push, SyncRunOptions{}); });
    // The retries stay inside the operation: a consumer sees one start and one completion, not a
    // start for each attempt.
    EXPECT_EQ(log.opEvents(),
              (std::vector<std::string>{"OpStarted upload a.txt", "OpCompleted upload a.txt"}));
    EXPECT_EQ(log.report().status, SyncStatus::ok);
    EXPECT_THAT(log.report().failures, IsEmpty());
    EXPECT_EQ(provider().callCount(FakeOp::upload, "a.txt"), 3);
    EXPECT_GE(seconds, 1.5) << "waited 500 ms and 1000 ms";
    EXPECT_EQ(provider().content("a.txt"), "alpha");
    EXPECT_EQ(rows().count("a.txt"), 1u);
}

TEST_F(ExecutorTest, AnErrorThatStaysTransientFailsAfterThreeAttempts) {
    writeLocal("a.txt", "alpha");
    // With times set to 0 the failure does not run out, so each attempt meets it and the number of
    // calls shows where the executor gives up.
    provider().injectFailure(FakeFailure{.op = FakeOp::upload, .relPath = "a.txt", .times = 0});
    EventLog log = run(SyncDirection::push);
    EXPECT_EQ(provider().callCount(FakeOp::upload, "a.txt"), 3);
    ASSERT_EQ(log.report().failures.size(), 1u);
    EXPECT_EQ(log.report().failures[0].message, "SocketError: injected upload failure for 'a.txt'");
    EXPECT_EQ(log.report().failures[0].category, FailureCategory::network);
    EXPECT_EQ(log.report().status, SyncStatus::partial);
}

TEST_F(ExecutorTest, PermanentFailureIsCollectedWhileTheOthersComplete) {
    writeLocal("a.txt", "aaa");
    writeLocal("b.txt", "bbbb");
    writeLocal("c.txt", "ccccc");
    provider().injectFailure(FakeFailure{
        .op = FakeOp::upload, .relPath = "b.txt", .times = 0, .kind = FakeFailureKind::permanent});
    // A single worker makes the order of the events fixed, so the whole sequence can be compared
    // below, including that c.txt still runs after b.txt failed.
    EventLog log = run(SyncDirection::push, quick(), 1);
    const SyncReport& report = log.report();
    EXPECT_EQ(report.status, SyncStatus::partial);
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(report.failures[0].relPath, "b.txt");
    EXPECT_EQ(report.failures[0].message, "Exception: injected upload failure for 'b.txt'");
    EXPECT_EQ(report.failures[0].category, FailureCategory::other);
    EXPECT_EQ(report.filesTransferred, 2);
    // 3 bytes of a.txt and 5 of c.txt; the 4 bytes of the failed b.txt are not counted.
    EXPECT_EQ(report.bytesTransferred, 8);
    EXPECT_EQ(provider().callCount(FakeOp::upload, "b.txt"), 1)
        << "a permanent error is not retried";
    EXPECT_EQ(log.opEvents(),
              (std::vector<std::string>{"OpStarted upload a.txt", "OpCompleted upload a.txt",
                                        "OpStarted upload b.txt", "OpFailed upload b.txt",
                                        "OpStarted upload c.txt", "OpCompleted upload c.txt"}));
    const IndexMap index = rows();
    EXPECT_EQ(index.count("a.txt") + index.count("c.txt"), 2u);
    // No row for the failed file, so the next run still sees it as not synced and can try it
    // again.
    EXPECT_EQ(index.count("b.txt"), 0u);
}

// Rows of downloads that finish together are committed together; a row the
// index refuses (here a trigger of the real index file) fails only its own
// operation, and every other row is written.
TEST_F(ExecutorTest, ARowTheIndexRefusesFailsOnlyItsOperationAmongRowsWrittenTogether) {
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt"})
        provider().putFile(name, std::string("remote ") + name);
    {
        // The trigger is added through a connection of the test's own, which is closed again
        // before the run begins, so it holds no lock on the file while rows are written.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(indexPath().c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        // RAISE(ABORT) undoes the one refused statement and leaves the transaction around it open,
        // so rows written together with c.txt can still be committed.
        EXPECT_EQ(sqlite3_exec(db,
                               "CREATE TRIGGER refuse_c BEFORE INSERT ON sync_index "
                               "WHEN NEW.rel_path = 'c.txt' "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                               nullptr, nullptr, &error),
                  SQLITE_OK)
            << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }
    // The run thread is held up at the first start, so that every download
    // has finished and queued its outcome before any row is written.
    EventLog log;
    bool held = false;
    runWith(
        [record = log.consumer(), &held](const SyncEvent& event) {
            record(event);
            // Only the first start is slowed down; a pause at each of them would spread the
            // outcomes out again instead of letting them pile up.
            if (std::holds_alternative<OpStarted>(event) && !held) {
                held = true;
                std::this_thread::sleep_for(300ms);
            }
        },
        SyncDirection::pull);
    const SyncReport& report = log.report();
    EXPECT_EQ(report.status, SyncStatus::partial);
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(report.failures[0].relPath, "c.txt");
    EXPECT_THAT(report.failures[0].message, HasSubstr("refused"));
    // Five, although the bytes of all six arrived: a transfer counts only once its row is written.
    EXPECT_EQ(report.filesTransferred, 5);
    const IndexMap index = rows();
    for (const char* name : {"a.txt", "b.txt", "d.txt", "e.txt", "f.txt"})
        EXPECT_EQ(index.count(name), 1u) << name;
    EXPECT_EQ(index.count("c.txt"), 0u);
}

// Downloads are made durable and moved into place off the transfer
// threads; a download's row and its OpCompleted still come only once its
// file is whole at its name. At each OpCompleted the file, its row in the
// index file (read through a connection of its own) and the absence of its
// temporary file are checked.
TEST_F(ExecutorTest, ADownloadIsInPlaceWithItsRowWhenItCompletes) {
    // With 4096 bytes to a chunk the files below, 1000 to 59823 bytes long, need from one chunk up
    // to fifteen, so small and larger downloads finish in a mixed order.
    useProvider(FakeProviderOptions{.chunkSize = 4096});
    std::map<std::string, std::string> remote;
    for (int i = 0; i < 60; ++i) {
        const std::string path = "d" + std::to_string(i % 3) + "/f" + std::to_string(i) + ".bin";
        remote[path] = testkit::randomContent(1000 + 997 * static_cast<std::size_t>(i), i);
        provider().putFile(path, remote[path]);
    }
    // Findings are collected and judged after the run, so one bad file does not hide the others
    // and no assertion interrupts the delivery of events.
    std::vector<std::string> problems;
    // A second connection sees only what is committed, so a row that was merely pending in the
    // run's own transaction would be noticed as missing.
    SqliteIndexStore reader(indexPath());
    const auto check = [&](const SyncEvent& event) {
        const auto* done = std::get_if<OpCompleted>(&event);
        if (done == nullptr)
            return;
        const std::string& path = done->op.relPath;
        if (!fs::exists(local(path)) || readLocal(path) != remote[path])
            problems.push_back(path + ": not whole at its name");
        if (fs::exists(local(path + ".wendlemark-tmp")))
            problems.push_back(path + ": temporary file left");
        const IndexMap index = reader.loadAll(kPairingId);
        const auto row = index.find(path);
        // The hash is compared too, not just the presence of the row: it has to describe the bytes
        // that are now in the file.
        if (row == index.end() ||
            row->second.contentHash != Md5::ofBytes(remote[path].data(), remote[path].size()))
            problems.push_back(path + ": no row of its content");
    };
    EventLog log;
    runWith(
        [record = log.consumer(), &check](const SyncEvent& event) {
            // The check comes before the recording, so it looks at the disk as close as possible
            // to the moment at which the completion is announced.
            check(event);
            record(event);
        },
        SyncDirection::pull);
    EXPECT_EQ(log.report().status, SyncStatus::ok) << log.report().toJsonText();
    EXPECT_EQ(log.report().filesTransferred, 60);
    EXPECT_THAT(problems, IsEmpty());
    EXPECT_THAT(testkit::temporaryFiles(root()), IsEmpty());
}

// A download whose target turns into a folder after its bytes arrived (the
// user's doing, between the check at its start and the move) is refused
// when it would take its name: that operation fails, without a row and
// without its temporary file, the folder stays, the other downloads land.
TEST_F(ExecutorTest, ADownloadRefusedAtItsMoveFailsAloneAndLeavesNothing) {
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"})
        provider().putFile(name, std::string("remote ") + name);
    class PlantsFolder final : public testkit::ForwardingProvider {
    public:
        PlantsFolder(RemoteProvider& inner, fs::path target)
            : ForwardingProvider(inner), target_(std::move(target)) {}
        void openListedDownload(const RemoteEntry& listed, const ByteSink& sink,
                                std::stop_token stop) override {
            // The inner provider delivers the bytes first and the folder is made only afterwards.
            // Made earlier, it would be met by the check at the start of the download, and the
            // check at the move would not be tested.
            ForwardingProvider::openListedDownload(listed, sink, stop);
            if (listed.relPath == "c.txt")
                fs::create_directory(target_);
        }

    private:
        fs::path target_;
    } remote(provider(), local("c.txt"));
    EventLog log;
    // The engine is used directly because runWith() always passes the fixture's own provider, and
    // this run has to go through the wrapper.
    SyncEngine engine(index());
    engine.run(4, pairing(SyncDirection::pull), remote, log.consumer(), quick());
    const SyncReport& report = log.report();
    EXPECT_EQ(report.status, SyncStatus::partial);
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(report.failures[0].relPath, "c.txt");
    EXPECT_THAT(report.failures[0].message, HasSubstr("not a regular file"));
    // The refusal of c.txt must not spread: the other three are moved into place and get their
    // rows even if they were handled together with it.
    EXPECT_EQ(report.filesTransferred, 3);
    EXPECT_TRUE(fs::is_directory(local("c.txt")));
    const IndexMap index = rows();
    EXPECT_EQ(index.count("c.txt"), 0u);
    for (const char* name : {"a.txt", "b.txt", "d.txt"}) {
        EXPECT_EQ(readLocal(name), std::string("remote ") + name);
        EXPECT_EQ(index.count(name), 1u) << name;
    }
    EXPECT_THAT(testkit::temporaryFiles(root()), IsEmpty());
}

TEST_F(ExecutorTest, DeletionsRunOneByOneAfterEveryTransfer) {
    useProvider(FakeProviderOptions{.chunkLatency = 5ms});
    for (int i = 0; i < 3; ++i)
        writeLocal("old" + std::to_string(i), "o");
    run(SyncDirection::push);
    for (int i = 0; i < 3; ++i)
        fs::remove(local("old" + std::to_string(i)));
    for (int i = 0; i < 6; ++i)
        writeLocal("new" + std::to_string(i), "n");

    EventLog log = run(SyncDirection::push, quick(), 4);
    // Six uploads give twelve events, whose order among themselves is open with four workers, so
    // only their kind is checked. The three deletions give the last six, and these must come
    // strictly in pairs and by name.
    const std::vector<std::string> events = log.opEvents();
    ASSERT_EQ(events.size(), 18u);
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_THAT(events[i], HasSubstr(" upload new")) << i;
    EXPECT_THAT(std::vector<std::string>(events.begin() + 12, events.end()),
                ElementsAre("OpStarted deleteRemote old0", "OpCompleted deleteRemote old0",
                            "OpStarted deleteRemote old1", "OpCompleted deleteRemote old1",
                            "OpStarted deleteRemote old2", "OpCompleted deleteRemote old2"));
    EXPECT_EQ(log.report().filesDeleted, 3);
    EXPECT_EQ(log.report().filesTransferred, 6);

    // A plan of deletions alone.
    for (int i = 0; i < 6; ++i)
        fs::remove(local("new" + std::to_string(i)));
    // With no transfer to wait for, the deletions still have to run and the report still has to
    // end as ok.
    EventLog deletesOnly = run(SyncDirection::push);
    EXPECT_EQ(deletesOnly.report().status, SyncStatus::ok);
    EXPECT_EQ(deletesOnly.report().filesTransferred, 0);
    EXPECT_EQ(deletesOnly.report().filesDeleted, 6);
    EXPECT_THAT(provider().paths(), IsEmpty());
    EXPECT_TRUE(rows().empty());
}

// The report counts the bytes each transfer moved, not the sizes the plan
// expected.
TEST_F(ExecutorTest, BytesTransferredOfAnUploadCutShortAfterThePlan) {
    writeLocal("big.bin", std::string(256 * 1024, 'b'));
    EventLog log;
    // Cut after the plan, before the upload reads it.
    runWith(onPlanReady(log, [&] { fs::resize_file(local("big.bin"), 128 * 1024); }),
            SyncDirection::push);
    // The file was planned with 262144 bytes and cut to 131072, and the shorter upload is a
    // success, so the count has to come from the bytes that were really read.
    EXPECT_EQ(log.report().filesTransferred, 1);
    EXPECT_EQ(log.report().bytesTransferred, 128 * 1024);
    EXPECT_EQ(provider().content("big.bin")->size(), 128u * 1024);
}

TEST_F(ExecutorTest, BytesTransferredOfADownloadListedWithoutASize) {
    // Without listed sizes the plan cannot know how long the download is, so a count taken from
    // the plan could not reach the right number.
    useProvider(FakeProviderOptions{.sizes = false});
    provider().putFile("sizeless.bin", std::string(500 * 1024, 's'));
    // The first attempt breaks off part-way: only the one that succeeded counts.
    provider().injectFailure(FakeFailure{.op = FakeOp::openDownload,
                                         .relPath = "sizeless.bin",
                                         .times = 1,
                                         .afterBytes = 200 * 1024});
    EventLog log = run(SyncDirection::pull);
    EXPECT_EQ(log.report().status, SyncStatus::ok);
    // 512000 bytes, the length of the file. Adding the 204800 bytes of the attempt that broke off
    // would give 716800.
    EXPECT_EQ(log.report().bytesTransferred, 500 * 1024);
}

TEST_F(ExecutorTest, BytesTransferredOfAConflictAreTheCopysUploadAndTheirDownload) {
    useProvider(FakeProviderOptions{.sizes = false});
    arrangeConflict();
    EventLog log = run(SyncDirection::twoWay);
    ASSERT_EQ(log.report().conflicts.size(), 1u);
    // 12 bytes go up with the copy and 6 come down with their version, 18 in all. The listing
    // gives no sizes here, so the 6 can come only from the transfer.
    EXPECT_EQ(log.report().bytesTransferred,
              static_cast<std::int64_t>(std::string("mine, longer").size() +
                                        std::string("theirs").size()));
}

TEST_F(ExecutorTest, ProgressIsReportedOncePerMebibyte) {
    const std::string big(3 * 1024 * 1024, 'p');
    provider().putFile("down.bin", big);
    writeLocal("up.bin", big);
    // One byte short of a mebibyte, so this file crosses no boundary and must not appear among the
    // progress events.
    writeLocal("small.bin", std::string(1024 * 1024 - 1, 's'));
    EventLog log = run(SyncDirection::twoWay, quick(), 1);
    // 3 MiB end exactly on a boundary, so the third report comes with the last byte. One worker
    // keeps the reports of the two files from mixing.
    EXPECT_THAT(
        log.opEvents("OpProgress"),
        ElementsAre("OpProgress download down.bin 1048576", "OpProgress download down.bin 2097152",
                    "OpProgress download down.bin 3145728", "OpProgress upload up.bin 1048576",
                    "OpProgress upload up.bin 2097152", "OpProgress upload up.bin 3145728"));
    EXPECT_EQ(readLocal("down.bin"), big);
}

TEST_F(ExecutorTest, FailedDownloadKeepsTheOldFileAndLeavesNoTemporaryFile) {
    writeLocal("doc.txt", "old local version");
    provider().putFile("doc.txt", std::string(300 * 1024, 'n'));
    // Breaks off after 102400 of 307200 bytes, when part of the file has already been written. The
    // failure is permanent, so no later attempt can cover up what the broken one left.
    provider().injectFailure(FakeFailure{.op = FakeOp::openDownload,
                                         .relPath = "doc.txt",
                                         .times = 0,
                                         .kind = FakeFailureKind::permanent,
                                         .afterBytes = 100 * 1024});
    EventLog log = run(SyncDirection::pull);
    EXPECT_EQ(log.report().status, SyncStatus::partial);
    EXPECT_EQ(readLocal("doc.txt"), "old local version");
    EXPECT_THAT(testkit::temporaryFiles(root()), IsEmpty());
    // A row here would declare the old local content synced with a remote file that never arrived.
    EXPECT_EQ(rows().count("doc.txt"), 0u);
}

TEST_F(ExecutorTest, DownloadOfAnotherLengthThanListedFailsAsTransientAndLeavesNothing) {
    struct Case {
        const char* what;
        std::string served;
        const char* message;
    };
    const Case cases[] = {
        {"a reply cut short", std::string(12, 'c'), "ended after 12 of the listed 30 bytes"},
        {"a reply far longer than listed", std::string(5 << 20, 'l'), "passed the listed 30 bytes"},
    };
    // Each case gets a new provider, so the calls and delivered bytes counted below belong to that
    // case alone; the folder and the index stay the same.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        useProvider(FakeProviderOptions{.chunkSize = 10});
        writeLocal("doc.txt", "the local version");
        provider().putFile("doc.txt", std::string(30, 'r'));
        // The listing still says 30 bytes and only the download serves something else, so the
        // executor has nothing but the listed size to notice it by.
        provider().serveOnDownload("doc.txt", c.served);
        const IndexMap before = rows();

        EventLog log = run(SyncDirection::pull);
        const SyncReport& report = log.report();
        EXPECT_EQ(report.status, SyncStatus::partial);
        ASSERT_EQ(report.failures.size(), 1u);
        EXPECT_THAT(report.failures[0].message, HasSubstr(c.message));
        EXPECT_EQ(provider().callCount(FakeOp::openDownload, "doc.txt"), 3) << "retried";
        // Three attempts of at most 30 bytes each. The short reply gives 3 * 12 = 36 bytes, and
        // the long one is cut off at the limit, so its 5 MiB never come through.
        EXPECT_LE(provider().bytesDelivered(), 3 * 30) << "writing stops at the listed size";
        EXPECT_EQ(readLocal("doc.txt"), "the local version");
        EXPECT_THAT(testkit::temporaryFiles(root()), IsEmpty());
        // Compared with the state before the run, because the index is shared by the cases and
        // only a new row would be wrong.
        EXPECT_EQ(rows().count("doc.txt"), before.count("doc.txt")) << "never recorded as synced";
    }

    // Where the storage gives no size, only the transfer itself can tell.
    useProvider(FakeProviderOptions{.sizes = false});
    provider().putFile("unsized.txt", "whole");
    EXPECT_EQ(run(SyncDirection::pull).report().status, SyncStatus::ok);
    EXPECT_EQ(readLocal("unsized.txt"), "whole");
}

// A download tells the provider the size its listing gave, so that the
// provider need read no further ahead than the file; where the listing gave
// none, it tells none.
TEST_F(ExecutorTest, ADownloadTellsTheProviderTheSizeItsListingGave) {
    // Collects the size passed with each download of a path, one element per call, so the
    // comparison below also shows that there was exactly one call.
    auto toldFor = [&](const std::string& relPath) {
        std::vector<std::optional<std::int64_t>> told;
        for (const testkit::FakeCall& call : provider().calls()) {
            if (call.op == FakeOp::openDownload && call.relPath == relPath)
                told.push_back(call.listedSize);
        }
        return told;
    };
    provider().putFile("sized.txt", std::string(30, 's'));
    EXPECT_EQ(run(SyncDirection::pull).report().status, SyncStatus::ok);
    EXPECT_THAT(toldFor("sized.txt"), ElementsAre(std::optional<std::int64_t>(30)));

    useProvider(FakeProviderOptions{.sizes = false});
    provider().putFile("unsized.txt", "whole");
    EXPECT_EQ(run(SyncDirection::pull).report().status, SyncStatus::ok);
    // A missing size has to stay missing: a 0 in its place would tell the provider that the file
    // is empty.
    EXPECT_THAT(toldFor("unsized.txt"), ElementsAre(std::nullopt));
}

TEST_F(ExecutorTest, BothSidesHoldingTheSameContentWithoutARowMakeNoConflictCopy) {
    // A run ended between a transfer and its index row: both sides hold the
    // same file and the index knows nothing of it.
    writeLocal("a.txt", "the same on both sides");
    provider().putFile("a.txt", "the same on both sides");
    writeLocal("b.txt", "mine");
    provider().putFile("b.txt", "theirs");

    EventLog log = run(SyncDirection::twoWay);
    const SyncReport& report = log.report();
    EXPECT_EQ(report.status, SyncStatus::ok);
    ASSERT_EQ(report.conflicts.size(), 1u) << "only the file whose contents differ";
    EXPECT_EQ(report.conflicts[0].relPath, "b.txt");
    EXPECT_EQ(readLocal("a.txt"), "the same on both sides");
    EXPECT_FALSE(fs::exists(local(copyOf("a.txt"))));
    EXPECT_FALSE(provider().content(copyOf("a.txt")));
    // Finding both sides equal costs the one download that a conflict needs anyway and no upload,
    // because there is no local version to save under another name.
    EXPECT_EQ(provider().callCount(FakeOp::openDownload, "a.txt"), 1) << "no extra transfer";
    EXPECT_EQ(provider().callCount(FakeOp::upload, "a.txt"), 0);
    EXPECT_THAT(testkit::temporaryFiles(root()), IsEmpty());
    const IndexMap index = rows();
    const IndexEntry& row = index.at("a.txt");
    // The text is 22 bytes long. The run writes the row that was lost, with the content's hash and
    // the remote side's current token; without both the next run would take the file up again.
    EXPECT_EQ(row.contentHash, Md5::ofBytes("the same on both sides", 22));
    EXPECT_EQ(row.remoteRef, provider().entry("a.txt")->versionToken);

    // A second run is the real proof that the rows fit both sides: neither the equal pair nor the
    // conflict with its copy may start an operation again.
    EventLog again = run(SyncDirection::twoWay);
    EXPECT_EQ(again.count(SyncEventKind::OpStarted), 0) << "both files are settled";
}

TEST_F(ExecutorTest, AConflictStampsBothOfItsRowsWithOneTime) {
    // Every call takes a while, so the copy's upload and the download of
    // theirs end at clearly different times.
    useProvider(FakeProviderOptions{.callLatency = 20ms});
    arrangeConflict();
    EventLog log = run(SyncDirection::twoWay);
    ASSERT_EQ(log.report().conflicts.size(), 1u);
    const IndexMap index = rows();
    // The two rows belong to one operation, so they carry one time although the transfers behind
    // them ended apart.
    EXPECT_EQ(index.at(copyOf("a.txt")).lastSyncedAtMs, index.at("a.txt").lastSyncedAtMs);
}

TEST_F(ExecutorTest, UploadsNeverReadThroughALink) {
    TempDir outside;
    // These texts differ from the local ones, so content taken from outside could be recognised on
    // the remote side.
    testkit::writeFile(outside / "notes.txt", "secret from outside");
    testkit::writeFile(outside / "other.txt", "another secret");
    writeLocal("d/notes.txt", "mine");
    writeLocal("t.txt", "mine too");
    EventLog log;
    // Between the plan and the upload, a folder and a file become links
    // to what lies outside the pairing's folder.
    runWith(onPlanReady(log,
                        [&] {
                            fs::rename(local("d"), local("d-away"));
                            fs::create_directory_symlink(outside.path(), local("d"));
                            fs::remove(local("t.txt"));
                            fs::create_symlink(outside / "other.txt", local("t.txt"));
                        }),
            SyncDirection::push);
    std::map<std::string, std::string> failures;
    for (const FileFailure& failure : log.report().failures)
        failures[failure.relPath] = failure.message;
    // Two failures with different messages: for d/notes.txt a folder on the way is the link, while
    // t.txt is a link itself. A check of the last name alone would let the first one through.
    ASSERT_EQ(failures.size(), 2u) << ::testing::PrintToString(failures);
    EXPECT_THAT(failures["d/notes.txt"], HasSubstr("Refusing to read below a symbolic link"));
    EXPECT_THAT(failures["t.txt"], HasSubstr("Refusing to read a symbolic link"));
    EXPECT_THAT(provider().paths(), IsEmpty()) << "nothing from outside reached the remote side";
    // A row would record the upload as done although nothing was sent.
    EXPECT_TRUE(rows().empty());
}

TEST_F(ExecutorTest, AFolderSwappedForALinkWhileTheUploadStartsSendsNothingFromOutside) {
    TempDir outside;
    // As long as the local file: a size check alone would not stop it.
    testkit::writeFile(outside / "notes.txt", "evil");
    writeLocal("d/notes.txt", "mine");
    // The swap comes after the executor looked at the file, just before the
    // provider reads it: the bytes sent are those of the file it opened.
    provider().beforeUploadReads([&](const std::string&) {
        // The hook may be called again, for instance on a second attempt. By then d is already the
        // link, and renaming it once more would fail or undo the setup.
        if (fs::is_symlink(local("d")))
            return;
        fs::rename(local("d"), local("d-away"));
        fs::create_directory_symlink(outside.path(), local("d"));
    });
    EventLog log = run(SyncDirection::push);
    for (const std::string& path : provider().paths())
        EXPECT_NE(provider().content(path), "evil") << path;
    // Two outcomes are allowed: the upload fails, or it sends the file that was opened before the
    // swap. In the second case the row must describe "mine" too, since a hash read again through
    // the path would be that of the file outside.
    if (log.report().failures.empty()) {
        EXPECT_EQ(provider().content("d/notes.txt"), "mine");
        const IndexMap index = rows();
        EXPECT_EQ(index.at("d/notes.txt").contentHash, Md5::ofBytes("mine", 4));
    }
}

TEST_F(ExecutorTest, CancellationMidTransferStopsPromptlyAndLeavesNoPartialFile) {
    // Each file has 2 MiB, that is 32 chunks of 5 ms or at least 160 ms, so with four at a time
    // the twelve files are far from done when the first progress event arrives.
    useProvider(FakeProviderOptions{.chunkLatency = 5ms, .chunkSize = 64 * 1024});
    std::map<std::string, std::string> remoteContent;
    for (int i = 0; i < 12; ++i) {
        const std::string path =
            "dir" + std::to_string(i % 3) + "/file" + std::to_string(i) + ".bin";
        remoteContent[path] = std::string(2 * 1024 * 1024, static_cast<char>('a' + i));
        provider().putFile(path, remoteContent[path]);
        // Half of the files have an older local version, so the stop is tested both for a file
        // being replaced and for one that is new.
        if (i % 2 == 0)
            writeLocal(path, "older local version");
    }
    std::stop_source source;
    std::chrono::steady_clock::time_point stoppedAt;
    EventLog log;
    const auto record = log.consumer();
    // Stop as soon as a download is half-way.
    const SyncEventConsumer consumer = [&](const SyncEvent& event) {
        record(event);
        // Only the first progress event, at 1 MiB of 2, sets the time and asks for the stop;
        // further events must not restart the measurement.
        if (std::holds_alternative<OpProgress>(event) && !source.stop_requested()) {
            stoppedAt = std::chrono::steady_clock::now();
            source.request_stop();
        }
    };
    EXPECT_THROW(runWith(consumer, SyncDirection::pull, quick(), 4, source.get_token()),
                 CancelledError);
    const double afterStop =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - stoppedAt).count();
    EXPECT_LT(afterStop, 1.0) << "the transfers in flight give up at their next chunk";

    EXPECT_EQ(log.count(SyncEventKind::OpFailed), 0) << "a cancelled transfer is not a failure";
    EXPECT_EQ(log.count(SyncEventKind::CycleCompleted), 0);
    // The last recorded event is the one during which the stop was asked for, so neither a
    // completion nor a report may follow it.
    EXPECT_EQ(log.kinds().back(), "OpProgress") << "nothing is delivered after the stop";
    EXPECT_THAT(testkit::temporaryFiles(root()), IsEmpty());
    const IndexMap index = rows();
    int complete = 0;
    // Each file must be in one of two states: whole and with a row, or as it was before and
    // without one. A whole file lacking its row would be unknown to the next run.
    for (const auto& [path, content] : remoteContent) {
        const bool exists = fs::exists(local(path));
        const std::string now = exists ? readLocal(path) : "<none>";
        if (now == content) {
            ++complete;
            ASSERT_EQ(index.count(path), 1u) << path << ": a finished download keeps its row";
            EXPECT_EQ(index.at(path).contentHash, Md5::ofBytes(content.data(), content.size()));
        } else {
            EXPECT_TRUE(now == "older local version" || now == "<none>")
                << path << " holds a partial file";
            EXPECT_EQ(index.count(path), 0u) << path;
        }
    }
    EXPECT_LT(complete, 12) << "the run was stopped before its end";
}

TEST_F(ExecutorTest, ConflictCopyThatCannotBeUploadedIsNotRecorded) {
    arrangeConflict();
    const std::string copy = copyOf("a.txt");
    // The name of the copy can be worked out beforehand, so the failure hits the upload of the
    // copy and leaves the download of their version alone.
    provider().injectFailure(FakeFailure{
        .op = FakeOp::upload, .relPath = copy, .times = 0, .kind = FakeFailureKind::permanent});
    EventLog log = run(SyncDirection::twoWay);
    const SyncReport& report = log.report();
    EXPECT_EQ(report.status, SyncStatus::partial);
    EXPECT_THAT(report.conflicts, IsEmpty())
        << "no record may point at a copy that exists on one side";
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(report.failures[0].relPath, "a.txt");
    EXPECT_EQ(readLocal("a.txt"), "mine, longer") << "the local version went back to its path";
    EXPECT_FALSE(fs::exists(local(copy)));
    // Their version is still on the remote side and ours is back at its path, so the conflict
    // stands as it did before the run and can be settled later.
    EXPECT_EQ(provider().content("a.txt"), "theirs");
    EXPECT_FALSE(provider().content(copy));

    // Once the remote side takes the copy, the conflict is carried out.
    provider().clearFailures();
    // The failed run left both versions and the old row in place, so this run finds the same
    // conflict again and gives the copy the same name.
    EventLog retried = run(SyncDirection::twoWay);
    ASSERT_EQ(retried.report().conflicts.size(), 1u);
    EXPECT_EQ(readLocal(copy), "mine, longer");
    EXPECT_EQ(provider().content(copy), "mine, longer");
    EXPECT_EQ(readLocal("a.txt"), "theirs");
}

TEST_F(ExecutorTest, RetriedConflictResumesWhereItFailed) {
    arrangeConflict();
    const std::string copy = copyOf("a.txt");
    // The copy's upload fails once, then the download of theirs once.
    provider().injectFailure(FakeFailure{.op = FakeOp::upload, .relPath = copy, .times = 1});
    // Together the two failures use up the three attempts: the first ends at the upload, the
    // second uploads the copy but fails at the download, and the third has only the download left.
    provider().injectFailure(
        FakeFailure{.op = FakeOp::openDownload, .relPath = "a.txt", .times = 1});
    EventLog log = run(SyncDirection::twoWay);
    const SyncReport& report = log.report();
    EXPECT_EQ(report.status, SyncStatus::ok);
    ASSERT_EQ(report.conflicts.size(), 1u);
    EXPECT_EQ(report.conflicts[0].conflictRelPath, copy);
    EXPECT_EQ(provider().callCount(FakeOp::upload, copy), 2)
        << "uploaded again only after its failure";
    // One failed call and one that succeeded; the attempt that ended at the upload never got as
    // far as the download.
    EXPECT_EQ(provider().callCount(FakeOp::openDownload, "a.txt"), 2);
    EXPECT_EQ(readLocal(copy), "mine, longer");
    EXPECT_EQ(provider().content(copy), "mine, longer");
    EXPECT_EQ(readLocal("a.txt"), "theirs");
    EXPECT_FALSE(fs::exists(local(copyOf("a.txt", 1)))) << "one copy, moved once";
    // The three attempts are one operation to the consumer, as with a plain transfer that is
    // retried.
    EXPECT_EQ(log.count(SyncEventKind::OpStarted), 1);
}

TEST_F(ExecutorTest, AFileThatAppearsAtTheCopyPathIsNotTakenForTheCopy) {
    arrangeConflict();
    const std::string copy = copyOf("a.txt");
    EventLog log;
    // The copy's name was free when the plan was made and is taken just before the move, so the
    // plan's choice no longer holds when it is carried out.
    runWith(onPlanReady(log, [&] { writeLocal(copy, "someone else's file"); }),
            SyncDirection::twoWay);
    const SyncReport& report = log.report();
    EXPECT_EQ(report.status, SyncStatus::partial);
    EXPECT_THAT(report.conflicts, IsEmpty());
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_THAT(report.failures[0].message,
                HasSubstr("already holds a file that this run did not make"));
    // Neither file may be lost: the stranger's is not overwritten, and ours stays at its path
    // because it has nowhere to go.
    EXPECT_EQ(readLocal(copy), "someone else's file");
    EXPECT_EQ(readLocal("a.txt"), "mine, longer");
    EXPECT_EQ(provider().content("a.txt"), "theirs");
    EXPECT_FALSE(provider().content(copy));

    // The next run sees that file and picks the next name.
    EventLog next = run(SyncDirection::twoWay);
    ASSERT_EQ(next.report().conflicts.size(), 1u);
    EXPECT_EQ(next.report().conflicts[0].conflictRelPath, copyOf("a.txt", 1));
    EXPECT_EQ(readLocal(copyOf("a.txt", 1)), "mine, longer");
    // The file in the way is an ordinary new file to this run and is uploaded under its own name,
    // next to the copy that got the second one.
    EXPECT_EQ(provider().content(copy), "someone else's file");
}

TEST_F(ExecutorTest, DownloadsNeverWriteThroughSymbolicLinks) {
    TempDir outside;
    fs::create_directory(outside / "dir");
    fs::create_directory(outside / "dir2");
    testkit::writeFile(outside / "victim.txt", "precious");
    testkit::writeFile(outside / "victim2.txt", "precious too");
    // A linked folder, a linked target, a link planted at the temporary name,
    // and a folder swapped for a link after the scan.
    fs::create_directory_symlink(outside / "dir", local("linked"));
    fs::create_symlink(outside / "victim.txt", local("t.txt"));
    fs::create_symlink(outside / "victim2.txt", local("u.txt.wendlemark-tmp"));
    // Equal on both sides but without an index row, so the pull still plans a download for it;
    // that is why it is among the failures after the swap.
    writeLocal("swapped/keep.txt", "k");
    provider().putFile("swapped/keep.txt", "k");
    provider().putFile("linked/x.txt", "evil");
    provider().putFile("t.txt", "evil");
    provider().putFile("u.txt", "fresh");
    provider().putFile("swapped/y.txt", "evil");

    EventLog log;
    runWith(onPlanReady(log,
                        [&] {
                            fs::rename(local("swapped"), local("swapped-away"));
                            fs::create_directory_symlink(outside / "dir2", local("swapped"));
                        }),
            SyncDirection::pull);
    const SyncReport& report = log.report();
    std::map<std::string, std::string> failures;
    for (const FileFailure& failure : report.failures)
        failures[failure.relPath] = failure.message;
    // Five files are to be downloaded and four fail. The fifth, u.txt, succeeds, because only the
    // place of its temporary file was taken by a link and not its own name.
    ASSERT_EQ(failures.size(), 4u) << ::testing::PrintToString(failures);
    EXPECT_THAT(failures["linked/x.txt"], HasSubstr("Refusing to write below a symbolic link"));
    EXPECT_THAT(failures["swapped/keep.txt"], HasSubstr("Refusing to write below a symbolic link"));
    EXPECT_THAT(failures["swapped/y.txt"], HasSubstr("Refusing to write below a symbolic link"));
    EXPECT_THAT(failures["t.txt"],
                HasSubstr("Refusing to replace something that is not a regular file"));
    // The whole outside tree is compared, so a new file in dir or dir2 would be noticed as well as
    // a changed victim.
    EXPECT_EQ(testkit::snapshotTree(outside.path()),
              (std::map<std::string, std::string>{{"dir", "<dir>"},
                                                  {"dir2", "<dir>"},
                                                  {"victim.txt", "precious"},
                                                  {"victim2.txt", "precious too"}}));
    // The link in the user's folder is left as it is: the download is refused and does not replace
    // the link with a file.
    EXPECT_TRUE(fs::is_symlink(local("t.txt")));
    EXPECT_EQ(readLocal("swapped-away/keep.txt"), "k");
    // The planted link was cleared away and not written through, since victim2.txt kept its text
    // above and no temporary name is left below.
    EXPECT_EQ(readLocal("u.txt"), "fresh");
    EXPECT_THAT(testkit::temporaryFiles(root()), IsEmpty());
}

TEST_F(ExecutorTest, DeletesNeverFollowAFolderSwappedForALink) {
    TempDir outside;
    testkit::writeFile(outside / "x.txt", "not ours");
    writeLocal("d/x.txt", "ours");
    EventLog log;
    // The remote side is empty, so the pull plans to delete d/x.txt. After the swap that path
    // leads to a file of the same name outside, which a plain delete would remove.
    runWith(onPlanReady(log,
                        [&] {
                            fs::rename(local("d"), local("d-away"));
                            fs::create_directory_symlink(outside.path(), local("d"));
                        }),
            SyncDirection::pull);
    ASSERT_EQ(log.report().failures.size(), 1u);
    EXPECT_THAT(log.report().failures[0].message,
                HasSubstr("Refusing to delete below a symbolic link"));
    EXPECT_EQ(testkit::readFile(outside / "x.txt"), "not ours");
}

TEST_F(ExecutorTest, LongNamesDownloadThroughAShortenedTemporaryFile) {
    // The suffix .wendlemark-tmp adds 15 bytes and would make this name 265 bytes long, past the
    // usual limit of 255, so the temporary name has to be shortened while the final one stays
    // whole.
    const std::string ascii = std::string(246, 'n') + ".txt";  // 250 bytes
    std::string wide;
    for (int i = 0; i < 125; ++i)
        wide += "\xc3\xa4";  // 250 bytes of "ä"
    // 253 bytes but only 128 characters, so a length counted in characters would seem to leave
    // room for the suffix.
    wide += ".md";
    provider().putFile("long/" + ascii, "ascii");
    provider().putFile(wide, "wide");
    EventLog log = run(SyncDirection::pull);
    EXPECT_EQ(log.report().status, SyncStatus::ok)
        << ::testing::PrintToString(log.report().toJsonText());
    EXPECT_EQ(readLocal("long/" + ascii), "ascii");
    EXPECT_EQ(readLocal(wide), "wide");
    EXPECT_THAT(testkit::temporaryFiles(root()), IsEmpty());
}

TEST_F(ExecutorTest, FailureOutsideOperationsEndsWithAFailedReport) {
    // Plan and remote map are made by hand and given to the executor directly, because a full run
    // would already meet the missing folder before there was a plan to carry out.
    const SyncPlan plan({SyncOp{OpKind::download, "a.txt", 1, {}}}, 0);
    const RemoteMap remote;
    const PairingConfig config = pairing(SyncDirection::pull);
    const auto apply = [&](RemoteProvider& provider, const PairingConfig& pairingConfig) {
        EventLog log;
        Executor::apply(Executor::Input{.concurrency = 4,
                                        .index = index(),
                                        .notes = {"a note"},
                                        .pairing = pairingConfig,
                                        .plan = plan,
                                        .provider = provider,
                                        .remote = remote,
                                        .nowMs = 1234},
                        log.consumer());
        // No operation is announced, only the end: the failure comes before the first download
        // could start, and it arrives as a report instead of an exception.
        EXPECT_THAT(log.kinds(), ElementsAre("CycleCompleted"));
        return log.report();
    };

    // The local root went away before the execution: no single operation
    // can fail for that, the execution as a whole does.
    PairingConfig missingRoot = config;
    missingRoot.localPath = (root() / "gone").string();
    const SyncReport noRoot = apply(provider(), missingRoot);
    EXPECT_EQ(noRoot.status, SyncStatus::failed);
    // The start time and the notes are taken over from the input, so even a failed report keeps
    // what was known before the execution.
    EXPECT_EQ(noRoot.startedAtMs, 1234);
    EXPECT_THAT(noRoot.notes, ElementsAre("a note"));
    ASSERT_EQ(noRoot.failures.size(), 1u);
    // An empty path marks a failure that belongs to the execution as a whole and not to one file.
    EXPECT_EQ(noRoot.failures[0].relPath, "");
    EXPECT_EQ(noRoot.failures[0].message,
              "PathNotFoundError: Cannot open the local folder, path = '" + missingRoot.localPath +
                  "' (OS Error: No such file or directory, errno = 2)");
    EXPECT_EQ(noRoot.failures[0].category, FailureCategory::notFound);
}

TEST_F(ExecutorTest, ConsumerErrorStopsTheExecutionAndPassesOn) {
    useProvider(FakeProviderOptions{.chunkLatency = 10ms});
    for (int i = 0; i < 100; ++i)
        writeLocal("f" + std::to_string(i), "x");
    int completed = 0;
    const SyncEventConsumer consumer = [&](const SyncEvent& event) {
        // Throws at the third completion, when many uploads are still waiting and others are under
        // way, so the error has to stop workers that are busy.
        if (std::holds_alternative<OpCompleted>(event) && ++completed == 3) {
            throw std::runtime_error("consumer broke");
        }
    };
    // The consumer's own exception must reach the caller with its type and text unchanged, and not
    // be turned into a file's failure in the report.
    try {
        runWith(consumer, SyncDirection::push);
        FAIL() << "expected the consumer's error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "consumer broke");
    }
    EXPECT_EQ(completed, 3) << "nothing is delivered after the consumer failed";
    // Fewer calls than files show that the waiting uploads were given up; the exact number depends
    // on timing and is left open.
    EXPECT_LT(provider().callCount(FakeOp::upload), 100);
    EXPECT_THAT(testkit::temporaryFiles(root()), IsEmpty());
}

}  // namespace
}  // namespace wendlemark
