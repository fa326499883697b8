// The sync runner on real worker threads with real index files: the four
// ways a run's stream ends, cancelling, the worker's name, and real runs
// against the WebDAV test server.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "index/sqlite_index_store.h"
#include "l10n/app_localizations_en.h"
#include "l10n/localized_sync_error.h"
#include "services/sync/worker_sync_runner.h"
#include "testkit/testkit.h"
#include "util/errors.h"
#include "wait_for.h"
#include "worker_runner_fixture.h"

namespace wendlemark {
namespace {

namespace fs = std::filesystem;
using Log = std::vector<std::string>;

// Everything the listener heard, as lines, and whether the worker ended.
struct RunRecorder {
    // One line per callback in arrival order: the event's name, "error: " plus the error's text,
    // or "end".
    Log log;
    // Set by onDone, so a cancelled run leaves it false although its worker has exited.
    bool ended = false;
    // Set by the exit hook, which also fires for a cancelled run and is what waitForExit() polls.
    bool exited = false;
    // Copies of the events alone. Errors and the end appear only in log, so the indexes of the two
    // lists can differ.
    std::vector<SyncEvent> events;
    // Called for each event after it is logged.
    std::function<void(const SyncEvent&)> onEvent;

    // The callbacks keep this recorder's address, so it must stay in place and outlive the run.
    // The tests ensure that by calling waitForExit() before the recorder goes out of scope.
    SyncRunListener listener() {
        SyncRunListener l;
        l.onEvent = [this](const SyncEvent& e) {
            log.emplace_back(toName(kindOf(e)));
            events.push_back(e);
            // The event is already in log here, so a test that cancels the run from onEvent still
            // finds the event that triggered it.
            if (onEvent)
                onEvent(e);
        };
        l.onError = [this](const std::exception& e) { log.push_back("error: " + errorText(e)); };
        l.onDone = [this] {
            log.emplace_back("end");
            ended = true;
        };
        return l;
    }
    // An empty entry lets the worker do its real sync. A given entry replaces that work with a
    // script that sends its own messages through the port.
    SyncRunHooks hooks(std::function<void(const IsolateReplyPort&, std::stop_token)> entry = {}) {
        return SyncRunHooks{std::move(entry), [this] { exited = true; }};
    }
    // Must return void because ASSERT_TRUE leaves its function with a plain return. The 30 seconds
    // are an upper bound for a loaded machine, and the wait ends as soon as the hook has fired.
    void waitForExit() {
        ASSERT_TRUE(testkit::waitUntil([this] { return exited; }, 30000));
    }
};

// Runs against a temporary folder without any server. The members are destroyed in reverse order:
// the runner goes first, then the registry it refers to, then the folder that holds the index.
class SyncRunnerTest : public ::testing::Test {
protected:
    // Describes a push from a "local" folder that this method does not create. A test whose worker
    // scans or opens that folder has to create it first.
    SyncRunRequest request(const std::string& pairingId = "p1") const {
        SyncRunRequest r;
        r.pairing = PairingConfig{
            pairingId, (dir_ / "local").string(), SyncDirection::push, {}, "Test Laptop"};
        // This kind needs no server or account: the factory refuses it, so a run without a
        // scripted entry ends in a known error.
        r.remote.kind = ProviderKind::github;
        r.indexDbPath = indexPath();
        return r;
    }
    std::string indexPath() const { return (dir_ / "sync_index.db").string(); }

    testkit::TempDir dir_;
    WorkerRegistry workers_;
    WorkerSyncRunner runner_{workers_, ProviderFactory({(dir_ / "known_hosts").string()})};
};

// The index file exists afterwards although the provider was refused, which shows that the store
// is opened before the factory is asked for a connection.
TEST_F(SyncRunnerTest, AKindThatCannotConnectEndsWithTheFactorysErrorAfterClosingTheIndex) {
    fs::create_directories(dir_ / "local");
    RunRecorder rec;
    runner_.runSyncInIsolate(request(), rec.listener(), rec.hooks());
    rec.waitForExit();
    EXPECT_EQ(rec.log, (Log{"error: Bad state: Unsupported operation: The GitHub provider is not "
                            "connected yet",
                            "end"}));
    // The store was opened and closed again: its write-ahead log goes with
    // the last connection.
    EXPECT_TRUE(fs::exists(indexPath()));
    EXPECT_FALSE(fs::exists(indexPath() + "-wal"));
    // A run that ended by itself is no longer counted, without any call to cancel().
    EXPECT_EQ(runner_.openRunCount(), 0u);
}

TEST_F(SyncRunnerTest, AnIndexThatCannotBeOpenedEscapesTheWorkerWithoutADoneMarker) {
    SyncRunRequest r = request();
    // SQLite creates a missing database file but not a missing parent folder, so opening this path
    // fails.
    r.indexDbPath = (dir_ / "missing" / "sync_index.db").string();
    RunRecorder rec;
    runner_.runSyncInIsolate(r, rec.listener(), rec.hooks());
    rec.waitForExit();
    // Fatal, because the next lines index both entries.
    ASSERT_EQ(rec.log.size(), 2u) << ::testing::PrintToString(rec.log);
    // rfind with position 0 is a starts-with test. The text after the prefix comes from SQLite and
    // is left open.
    EXPECT_EQ(rec.log[0].rfind("error: Bad state: Sync isolate error: SqliteError(", 0), 0u)
        << rec.log[0];
    EXPECT_EQ(rec.log[1], "end");
}

TEST_F(SyncRunnerTest, CancelledBeforeItsStartTheWorkerDoesNothing) {
    RunRecorder rec;
    SyncRunHandle handle = runner_.runSyncInIsolate(request(), rec.listener(), rec.hooks());
    handle.cancel();
    // The run leaves the count in cancel() itself, before the worker has exited.
    EXPECT_EQ(runner_.openRunCount(), 0u);
    rec.waitForExit();
    // Not even "end" is logged: a cancelled run tells its listener nothing more, and the exit hook
    // alone shows that the worker is gone.
    EXPECT_TRUE(rec.log.empty()) << ::testing::PrintToString(rec.log);
    // Opening the store would have created this file, so its absence shows that the worker never
    // got that far.
    EXPECT_FALSE(fs::exists(indexPath()));
}

TEST_F(SyncRunnerTest, TheWorkerIsNamedAfterThePairingWithinFifteenBytes) {
    std::string name;  // written by the worker, read after it was joined
    RunRecorder rec;
    // The name is "sync-" plus the pairing id, cut to 15 bytes. The prefix takes 5, which leaves
    // 10 of the 16 id characters: "0123456789".
    runner_.runSyncInIsolate(request("0123456789abcdef"), rec.listener(),
                             rec.hooks([&name](const IsolateReplyPort& port, std::stop_token) {
                                 // Linux limits a thread name to 15 bytes and a terminating null,
                                 // so 16 bytes hold any name.
                                 char buffer[16] = {};
                                 pthread_getname_np(pthread_self(), buffer, sizeof buffer);
                                 name = buffer;
                                 port.send(IsolateDone{});
                             }));
    rec.waitForExit();
    EXPECT_EQ(name, "sync-0123456789");
    EXPECT_EQ(rec.log, Log{"end"});
}

// Scripted workers: what each kind of message does to the stream.
TEST_F(SyncRunnerTest, EachMessageKindShapesTheStreamAsDocumented) {
    using Entry = std::function<void(const IsolateReplyPort&, std::stop_token)>;
    // Each row is a scripted worker and the exact log it must produce, so an additional or a
    // missing "end" fails the comparison as well.
    const struct {
        const char* name;
        Entry entry;
        Log expected;
    } cases[] = {
        {"events then done end the stream",
         [](const IsolateReplyPort& port, std::stop_token) {
             port.send(ScanStarted{});
             port.send(ScanCompleted{});
             port.send(IsolateDone{});
         },
         {"ScanStarted", "ScanCompleted", "end"}},
        {"a failure keeps the stream open until done",
         [](const IsolateReplyPort& port, std::stop_token) {
             // The text of an IsolateFailure is passed on behind "Bad state: " alone. The prefix
             // "Sync isolate error: " marks the cases that close the run.
             port.send(IsolateFailure{"Exception: boom"});
             port.send(ScanStarted{});
             port.send(IsolateDone{});
         },
         {"error: Bad state: Exception: boom", "ScanStarted", "end"}},
        {"anything else is an isolate error and closes the run",
         [](const IsolateReplyPort& port, std::stop_token) {
             // The end follows this message at once. The event and the done marker sent after it
             // must leave no trace, so the log holds a single "end".
             port.send(IsolateOther{"odd message"});
             port.send(ScanStarted{});
             port.send(IsolateDone{});
         },
         {"error: Bad state: Sync isolate error: odd message", "end"}},
        {"an exception escaping the entry is an isolate error",
         [](const IsolateReplyPort& port, std::stop_token) {
             port.send(ScanStarted{});
             // No done marker is sent here, and the stream still ends. The exception's text form,
             // with its "FormatException: " prefix, becomes part of the error.
             throw FormatError("unreadable");
         },
         {"ScanStarted", "error: Bad state: Sync isolate error: FormatException: unreadable",
          "end"}},
        {"messages after the done marker are ignored",
         [](const IsolateReplyPort& port, std::stop_token) {
             port.send(IsolateDone{});
             port.send(ScanStarted{});
             port.send(IsolateDone{});
         },
         {"end"}},
    };
    // One runner serves all rows in turn. Each row has its own recorder and waits for the exit
    // before that recorder is destroyed.
    for (const auto& c : cases) {
        RunRecorder rec;
        runner_.runSyncInIsolate(request(), rec.listener(), rec.hooks(c.entry));
        rec.waitForExit();
        EXPECT_EQ(rec.log, c.expected) << c.name;
    }
}

TEST_F(SyncRunnerTest, AfterCancellingNothingMoreArrivesAndTheWorkerStillEnds) {
    RunRecorder rec;
    SyncRunHandle handle;
    // Captures the variable and not its current value, since the handle is assigned only when the
    // run is started below.
    rec.onEvent = [&](const SyncEvent&) { handle.cancel(); };
    bool cleanedUp = false;  // written by the worker, read after it was joined
    handle = runner_.runSyncInIsolate(
        request(), rec.listener(),
        rec.hooks([&cleanedUp](const IsolateReplyPort& port, std::stop_token stop) {
            port.send(ScanStarted{});
            // Holds the worker until the cancel has reached it, so that the messages below are
            // certain to be sent after cancelling.
            testkit::waitForStop(stop);
            port.send(ScanCompleted{});
            port.send(IsolateFailure{"Cancelled"});
            // Shows that cancelling does not cut the entry short: it runs on to its own end while
            // its messages are dropped.
            cleanedUp = true;
            port.send(IsolateDone{});
        }));
    rec.waitForExit();
    // Neither the later event, nor the failure, nor the done marker got through.
    EXPECT_EQ(rec.log, Log{"ScanStarted"});
    EXPECT_TRUE(cleanedUp);
    // Cancelling a closed run changes nothing.
    handle.cancel();
    EXPECT_EQ(rec.log, Log{"ScanStarted"});
}

TEST_F(SyncRunnerTest, DestroyingTheRunnerStopsItsRunsWithoutAWord) {
    RunRecorder rec;
    {
        // Uses the fixture's registry, which outlives this runner, so the worker can still be
        // waited for after the block.
        WorkerSyncRunner runner(workers_, ProviderFactory({(dir_ / "known_hosts").string()}));
        runner.runSyncInIsolate(request(), rec.listener(),
                                rec.hooks([](const IsolateReplyPort& port, std::stop_token stop) {
                                    port.send(ScanStarted{});
                                    testkit::waitForStop(stop);
                                    port.send(IsolateDone{});
                                }));
        // The run must be under way before the runner is destroyed. Otherwise this would test a
        // worker that never started.
        ASSERT_TRUE(testkit::waitUntil([&] { return !rec.log.empty(); }));
    }
    // The exit hook works without the runner. The recorder is declared outside the block because
    // its callbacks are still needed here.
    rec.waitForExit();
    EXPECT_EQ(rec.log, Log{"ScanStarted"});
}

// Real runs against the WebDAV test server.
class SyncRunnerIntegrationTest : public testkit::WebDavWorkerRunnerTest {
protected:
    fs::path local(const std::string& name) const {
        const fs::path p = scratch().path() / name;
        fs::create_directories(p);
        return p;
    }
    // The index path is the same for each pairing of a test, and the test with two workers relies
    // on that.
    SyncRunRequest request(const std::string& pairingId, const fs::path& folder,
                           const std::string& remotePrefix) const {
        SyncRunRequest r;
        r.pairing =
            PairingConfig{pairingId, folder.string(), SyncDirection::push, {}, "Test Laptop"};
        r.remote = target().spec(remotePrefix);
        r.indexDbPath = (scratch().path() / "sync_index.db").string();
        return r;
    }
};

TEST_F(SyncRunnerIntegrationTest, APreviewYieldsTheScanAndThePlanAndChangesNothing) {
    const fs::path folder = local("docs");
    testkit::writeFile(folder / "a.txt", "alpha");
    testkit::writeFile(folder / "sub" / "b.txt", "beta");
    SyncRunRequest r = request("preview", folder, prefix());
    r.previewOnly = true;
    RunRecorder rec;
    runner_->runSyncInIsolate(r, rec.listener(), rec.hooks());
    rec.waitForExit();
    EXPECT_EQ(rec.log, (Log{"ScanStarted", "ScanCompleted", "PlanReady", "end"}));
    ASSERT_EQ(rec.events.size(), 3u);
    // The two transfers are a.txt and sub/b.txt; the folder "sub" is not counted as one.
    EXPECT_EQ(std::get<PlanReady>(rec.events[2]).plan.transferCount(), 2);
    // Lists the server itself, so an upload that was missing from the event stream would show up
    // too.
    EXPECT_TRUE(testkit::listing(*build()).empty());
}

TEST_F(SyncRunnerIntegrationTest, CancellingMidUploadEndsTheWorkerWithinOneSecond) {
    const fs::path folder = local("big");
    {
        // Sparse: large enough that the upload is still under way when the
        // first progress report arrives, without writing it to disk.
        std::ofstream(folder / "big.bin").close();
        // 512 << 20 is 536,870,912 bytes, or 512 MiB. The ll suffix makes the shift a 64-bit one.
        fs::resize_file(folder / "big.bin", 512ll << 20);
    }
    RunRecorder rec;
    SyncRunHandle handle;
    std::chrono::steady_clock::time_point cancelledAt;
    rec.onEvent = [&](const SyncEvent& e) {
        // The scan and plan events pass untouched. The first progress report cancels the run, and
        // since no event follows a cancel, the time is taken once.
        if (std::holds_alternative<OpProgress>(e)) {
            cancelledAt = std::chrono::steady_clock::now();
            handle.cancel();
        }
    };
    handle =
        runner_->runSyncInIsolate(request("big", folder, prefix()), rec.listener(), rec.hooks());
    rec.waitForExit();
    const auto joinedAfter = std::chrono::steady_clock::now() - cancelledAt;
    ASSERT_FALSE(rec.log.empty());
    // The last line is the report that cancelled the run, with no "end" after it.
    EXPECT_EQ(rec.log.back(), "OpProgress") << ::testing::PrintToString(rec.log);
    EXPECT_LT(joinedAfter, std::chrono::seconds(1));
}

TEST_F(SyncRunnerIntegrationTest, TwoWorkersShareOneIndexFile) {
    const std::vector<std::string> ids = {"left", "right"};
    // The listeners keep the address of their recorder. A std::map does not move its elements when
    // another is inserted, so adding the second recorder leaves the first one valid.
    std::map<std::string, RunRecorder> recs;
    for (const std::string& id : ids) {
        const fs::path folder = local(id);
        for (int i = 0; i < 20; ++i)
            testkit::writeFile(folder / ("f" + std::to_string(i) + ".txt"), id + std::to_string(i));
        // Each pairing gets a remote folder of its own, because the file names f0.txt to f19.txt
        // are the same on both sides.
        target().prepare(prefix() + "/" + id);
    }
    // A loop of its own: all files are in place before the first run starts, and neither run is
    // waited for before the other has started.
    for (const std::string& id : ids) {
        runner_->runSyncInIsolate(request(id, scratch().path() / id, prefix() + "/" + id),
                                  recs[id].listener(), recs[id].hooks());
    }
    for (const std::string& id : ids) {
        recs[id].waitForExit();
        ASSERT_TRUE(recs[id].ended) << id;
        ASSERT_FALSE(recs[id].events.empty()) << ::testing::PrintToString(recs[id].log);
        // A run that stopped early has another event type last. get_if then gives null, and the
        // log is printed instead of an exception being thrown.
        const auto* completed = std::get_if<CycleCompleted>(&recs[id].events.back());
        ASSERT_NE(completed, nullptr) << ::testing::PrintToString(recs[id].log);
        EXPECT_EQ(completed->report.status, SyncStatus::ok) << id;
        EXPECT_EQ(completed->report.filesTransferred, 20) << id;
    }
    // Opened after both workers have exited. The two pairings hold equal file names, so 20 rows
    // for each id show that the rows are kept apart by pairing.
    SqliteIndexStore index((scratch().path() / "sync_index.db").string());
    for (const std::string& id : ids)
        EXPECT_EQ(index.loadAll(id).size(), 20u) << id;
}

}  // namespace
}  // namespace wendlemark

namespace wendlemark {
namespace {

// A run against the SFTP test server from a device that has not trusted the
// server's key, as an account that came with an imported setup meets it.
class SftpUntrustedRunTest : public ::testing::Test, protected testkit::RemoteTargetFixture {
protected:
    void SetUp() override { open(ProviderKind::sftp); }
    void TearDown() override { close(); }
};

// Counts lines, not matches: a line that contains the fragment twice adds one. A file that cannot
// be opened gives 0.
int linesWith(const std::string& file, const std::string& fragment) {
    std::ifstream in(file);
    int n = 0;
    for (std::string line; std::getline(in, line);)
        n += line.find(fragment) != std::string::npos ? 1 : 0;
    return n;
}

TEST_F(SftpUntrustedRunTest, AnUnknownHostKeyFailsTheRunBeforeAnyCredentialWithAWayToTheAccount) {
    const fs::path folder = scratch().path() / "photos";
    testkit::writeFile(folder / "a.jpg", "jpeg");
    const fs::path knownHosts = scratch().path() / "state" / "known_hosts";
    WorkerRegistry workers;
    WorkerSyncRunner runner(workers, factory());
    SyncRunRequest r;
    r.pairing = PairingConfig{"photos", folder.string(), SyncDirection::push, {}, "Test Laptop"};
    r.remote = spec();
    r.remote.trustedHostKey.reset();  // the stored account knows no key
    // A user name nobody else uses: sshd logs any login attempt with it.
    const std::string user =
        "wmimported" + std::to_string(::getpid()) + "x" +
        std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000);
    r.remote.settings.set("username", user);
    r.indexDbPath = (scratch().path() / "sync_index.db").string();

    RunRecorder rec;
    runner.runSyncInIsolate(r, rec.listener(), rec.hooks());
    rec.waitForExit();
    ASSERT_TRUE(rec.ended) << ::testing::PrintToString(rec.log);
    // The refusal may arrive as an error of the stream or as a failure inside a completed cycle's
    // report. Both are accepted, and the text found is checked below.
    std::string failure;
    for (const std::string& line : rec.log) {
        // The prefix "error: " is 7 characters long, so substr(7) leaves the bare error text.
        if (line.rfind("error: ", 0) == 0)
            failure = line.substr(7);
    }
    // Looks into the report only if the stream carried no error.
    if (failure.empty() && !rec.events.empty()) {
        if (const auto* done = std::get_if<CycleCompleted>(&rec.events.back())) {
            EXPECT_EQ(done->report.status, SyncStatus::failed);
            if (!done->report.failures.empty())
                failure = done->report.failures.front().message;
        }
    }
    ASSERT_FALSE(failure.empty()) << ::testing::PrintToString(rec.log);
    // The raw text must be recognised as the untrusted-key case and not fall back to a general
    // message, since the user needs to know what to do.
    EXPECT_EQ(localizedSyncError(AppLocalizationsEn(), QString::fromStdString(failure)),
              AppLocalizationsEn().hostKeyNotTrustedError())
        << failure;
    EXPECT_FALSE(fs::exists(knownHosts)) << "a key was trusted without the user";
    // The server runs here: nothing reached its folder.
    EXPECT_FALSE(
        fs::exists(fs::path(testkit::env("WENDLEMARK_SFTP_BASE_PATH")) / prefix() / "a.jpg"));

    const std::string log = testkit::env("WENDLEMARK_SFTP_LOG");
    ASSERT_FALSE(log.empty());
    // A missing line cannot be waited for, so the server gets a moment to write its log before the
    // lines are counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(linesWith(log, "user " + user), 0) << "the run tried to log in";
}

}  // namespace
}  // namespace wendlemark
