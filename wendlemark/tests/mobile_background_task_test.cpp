// The mobile background pass on real database files and real folders: what it
// skips, what it records, what ends it, and (with the WebDAV test server)
// whole runs in place.
#include "services/sync/mobile_background_task.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/app_database.h"
#include "data/keychain_error.h"
#include "data/memory_secrets_backend.h"
#include "engine.h"
#include "index/sqlite_index_store.h"
#include "remote_targets.h"
#include "services/sync/pairing_run_config.h"
#include "testkit/testkit.h"
#include "tests/wait_for.h"
#include "util/errors.h"
#include "util/sqlite.h"

namespace wendlemark {
namespace {

namespace fs = std::filesystem;
using testkit::waitFor;

// A std::string copy of the task name, so one value serves both the handler calls in this process
// and the conversion to QString for the harness.
const std::string kTask(kMobileSyncTaskName);

// Files below `dir` that this process holds open: what a pass that closed
// everything leaves is nothing.
std::vector<std::string> openFilesBelow(const fs::path& dir) {
    std::vector<std::string> open;
    // Links under /proc/self/fd point at resolved absolute paths, so the folder is resolved as
    // well. With a symlink left in the prefix nothing would match, and the checks for an empty
    // list would prove nothing.
    const std::string prefix = fs::weakly_canonical(dir).string();
    for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
        // A descriptor whose link cannot be read is passed over, because the error_code overload
        // reports the failure instead of throwing out of the loop.
        std::error_code ec;
        const fs::path target = fs::read_symlink(fd.path(), ec);
        // rfind with position 0 can match only at the start, so this is a prefix test. A file that
        // was deleted while still open counts too, since Linux only appends " (deleted)" to its
        // path.
        if (!ec && target.string().rfind(prefix, 0) == 0)
            open.push_back(target.string());
    }
    return open;
}

// A pairing that a pass runs as it stands: scheduled by interval and not paused. Tests change
// single fields to get the other cases. The id doubles as the name, so ids such as "1-dav" and
// "2-hub" also fix the order that goes by name.
Pairing scheduledPairing(const std::string& id, const std::string& accountId, const fs::path& local,
                         const std::string& remotePrefix = "") {
    return Pairing{
        .id = id,
        .name = id,
        .localPath = local.string(),
        .accountId = accountId,
        .remotePrefix = remotePrefix,
        .direction = "push",
        .scheduleKind = ScheduleKind::interval,
        .intervalMinutes = 30,
        .paused = false,
        .concurrency = 4,
    };
}

// A closed port on 127.0.0.1: connecting is refused at once.
quint16 closedPort() {
    QTcpServer probe;
    // Port 0 lets the system pick a free port, so tests running side by side do not collide.
    probe.listen(QHostAddress::LocalHost, 0);
    // Read before close(), because a server that no longer listens reports port 0.
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// An application-support folder with both databases, an in-memory keychain
// and the pass's environment over them.
class MobilePass {
public:
    // SQLite creates a missing database file but not a missing folder, so the folder has to exist
    // before the first database() call.
    MobilePass() { fs::create_directories(support()); }

    fs::path support() const { return dir_.path() / "support"; }
    // Creates the folder on the way and accepts one that is already there, so a pairing built from
    // the result has a real local path.
    fs::path folder(const std::string& name) const {
        const fs::path p = dir_.path() / "folders" / name;
        fs::create_directories(p);
        return p;
    }
    // Opens a new connection on the file the pass uses. Callers use it as a temporary that is gone
    // at the end of the statement, so the test's own reads and inserts do not show up in
    // openFilesBelow(). Opening must also set up the tables, since addAccount() inserts into a
    // file that nothing else prepared.
    AppDatabase database() const {
        return AppDatabase(sqlite::Database((support() / kAppDatabaseFileName).string()));
    }
    // Made anew for each run from the current members, so a failure set on the shared keychain or
    // a replaced factory takes effect in the next pass.
    MobileSyncEnvironment environment() const {
        return MobileSyncEnvironment{support(), SecretsStore(keychain), factory};
    }

    // The account goes into the database and its secret into the keychain. With nullopt for the
    // secrets the account exists but the keychain has no entry for it, which is one of the cases a
    // pass must skip.
    void addAccount(const std::string& id, ProviderKind kind, const FieldValues& settings,
                    const std::optional<FieldValues>& secrets) {
        Account account{.id = id, .label = id, .kind = kind, .settings = {}};
        for (const auto& [key, value] : settings)
            account.settings[key] = value;
        database().insertAccount(account);
        // Waits for the save to finish, so that a pass started right afterwards finds the secret.
        if (secrets)
            waitFor(SecretsStore(keychain).saveSecret(id, *secrets));
    }
    void addPairing(const Pairing& pairing) { database().insertPairing(pairing); }

    // Goes through the handler, so whatever ends a pass comes back as false. Tests that want the
    // exception itself call runMobileSyncCycle() with the same environment.
    bool run() {
        return mobileTaskHandler(kTask, {}, [this] { return environment(); });
    }
    std::vector<SyncReport> reports(const std::string& pairingId) const {
        return database().listReports(pairingId);
    }

private:
    // Has to stay declared before the factory: members are initialised in declaration order, and
    // the factory's initialiser already asks this folder for its path.
    testkit::TempDir dir_;

public:
    std::shared_ptr<MemorySecretsBackend> keychain = std::make_shared<MemorySecretsBackend>();
    // The known_hosts file lies in the temporary folder, so a test does not depend on the user's
    // own. The integration fixture assigns its own factory here.
    ProviderFactory factory{ProviderFactorySettings{(dir_.path() / "known_hosts").string()}};
};

// Each call picks a port of its own, so two calls may give different addresses. A test that needs
// the same address twice has to keep the result.
FieldValues closedWebDav() {
    return {{"baseUrl", "http://127.0.0.1:" + std::to_string(closedPort()) + "/dav/"},
            {"username", "nobody"}};
}

TEST(MobileTaskTest, OtherTaskNamesDoNothing) {
    MobilePass pass;
    // Counts how often the handler asks for an environment. Zero at the end shows that the name is
    // compared first, before a folder or database is touched, while the answer is still true.
    int built = 0;
    for (const char* name : {"", "wendlemark.other", "Wendlemark.Periodic-Sync"}) {
        EXPECT_TRUE(mobileTaskHandler(name, {{"input", 1}}, [&] {
            ++built;
            return pass.environment();
        }));
    }
    EXPECT_EQ(built, 0);
    EXPECT_TRUE(fs::is_empty(pass.support()));
}

TEST(MobileTaskTest, UnrunnablePairingsAreSkippedWithoutARecord) {
    MobilePass pass;
    const fs::path local = pass.folder("a");
    testkit::writeFile(local / "file.txt", "x");
    // This account is complete, so a paused or manual pairing that ran by mistake would fail
    // against the closed port and leave a report. That is what gives the empty report lists below
    // their meaning.
    pass.addAccount("acc", ProviderKind::webdav, closedWebDav(), FieldValues{{"password", "pw"}});
    pass.addAccount("bare", ProviderKind::webdav, closedWebDav(), std::nullopt);
    Pairing paused = scheduledPairing("paused", "acc", local);
    paused.paused = true;
    Pairing manual = scheduledPairing("manual", "acc", local);
    manual.scheduleKind = ScheduleKind::manual;
    // scheduledPairing() sets 30 minutes, which a manual schedule does not have.
    manual.intervalMinutes = std::nullopt;
    for (const Pairing& p : {paused, manual, scheduledPairing("orphan", "gone", local),
                             scheduledPairing("no-secrets", "bare", local)}) {
        pass.addPairing(p);
    }

    // Skipping is not a failure: the pass answers true although none of the four pairings could
    // run.
    EXPECT_TRUE(pass.run());
    for (const char* id : {"paused", "manual", "orphan", "no-secrets"})
        EXPECT_TRUE(pass.reports(id).empty()) << id;
    // Both databases were opened, and both are closed again.
    EXPECT_TRUE(fs::exists(pass.support() / "sync_index.db"));
    EXPECT_EQ(openFilesBelow(pass.support()), std::vector<std::string>{});
}

TEST(MobileTaskTest, AFailedRunIsRecordedWithItsWholeTextAndThePassGoesOn) {
    MobilePass pass;
    pass.addAccount("hub", ProviderKind::github, {}, FieldValues{{"token", "t"}});
    // Kept in a variable because the direct run further down must meet the same address as the
    // pass; a second call could yield another port.
    const FieldValues closed = closedWebDav();
    pass.addAccount("dav", ProviderKind::webdav, closed, FieldValues{{"password", "pw"}});
    const fs::path local = pass.folder("docs");
    testkit::writeFile(local / "a.txt", "a");
    // In name order: the GitHub pairing between two whose server is not there.
    Pairing unreachable = scheduledPairing("1-dav", "dav", local);
    unreachable.direction = "twoWay";
    pass.addPairing(unreachable);
    pass.addPairing(scheduledPairing("2-hub", "hub", pass.folder("hub")));
    pass.addPairing(scheduledPairing("3-dav", "dav", pass.folder("last")));

    // The lower bound for the recorded start. It is cut down to whole milliseconds below, so a run
    // that starts within the same millisecond still passes.
    const auto before = std::chrono::system_clock::now();
    EXPECT_TRUE(pass.run());

    const auto hub = pass.reports("2-hub");
    // Stops the test here if the count is wrong, because the lines below index the first element.
    ASSERT_EQ(hub.size(), 1u);
    EXPECT_EQ(hub[0].status, SyncStatus::failed);
    ASSERT_EQ(hub[0].failures.size(), 1u);
    // An empty path marks a failure of the run as a whole and not of one file.
    EXPECT_EQ(hub[0].failures[0].relPath, "");
    EXPECT_EQ(
        hub[0].failures[0].message,
        "Unsupported operation: " + std::string(error_markers::kGitHubProviderUnavailableText));
    EXPECT_EQ(hub[0].durationMs, 0);
    EXPECT_GE(
        hub[0].startedAtMs,
        std::chrono::duration_cast<std::chrono::milliseconds>(before.time_since_epoch()).count());
    EXPECT_TRUE(hub[0].conflicts.empty());
    EXPECT_TRUE(hub[0].notes.empty());

    // The same run made directly fails with the text the record holds, uncut.
    std::string direct;
    {
        // An index file of its own keeps this run away from the pass's sync_index.db. It lies in
        // the support folder, so the last check of this test covers it too, and the block closes
        // it before that check.
        SqliteIndexStore index((pass.support() / "scratch_index.db").string());
        SyncEngine engine(index);
        // The same settings, password and empty remote prefix as the "dav" account and its
        // pairing, so that both runs fail in the same way.
        ProviderSpec spec{ProviderKind::webdav, closed, {{"password", "pw"}}, "", std::nullopt};
        auto provider = pass.factory.buildProvider(spec);
        try {
            // The 4 equals the concurrency stored by scheduledPairing(), and the configuration
            // comes from the very pairing that the pass ran.
            engine.run(4, pairingConfigFor(unreachable, {}, "device"), *provider,
                       [](const SyncEvent&) {});
        } catch (const std::exception& e) {
            direct = errorText(e);
        }
        ProviderFactory::disposeProvider(std::move(provider));
    }
    // An empty text would mean that the direct run did not throw, and the comparison below would
    // have nothing to compare with.
    ASSERT_FALSE(direct.empty());
    // The last pairing has its report as well, so neither of the two failures before it ended the
    // pass.
    EXPECT_EQ(pass.reports("3-dav").size(), 1u);
    const auto dav = pass.reports("1-dav");
    ASSERT_EQ(dav.size(), 1u);
    EXPECT_EQ(dav[0].status, SyncStatus::failed);
    ASSERT_EQ(dav[0].failures.size(), 1u);
    // curl's text names the milliseconds the attempt took.
    const auto withoutTiming = [](std::string text) {
        // For example "refused after 3 ms: x" becomes "refused after N ms: x": the text from "
        // after " up to " ms" is replaced and the rest stays comparable.
        const std::size_t at = text.find(" after ");
        // If " after " is missing, the search starts at npos and finds nothing either, so the text
        // is returned unchanged.
        const std::size_t end = text.find(" ms", at);
        if (at != std::string::npos && end != std::string::npos)
            text.replace(at, end - at, " after N");
        return text;
    };
    EXPECT_EQ(withoutTiming(dav[0].failures[0].message), withoutTiming(direct));
    EXPECT_EQ(openFilesBelow(pass.support()), std::vector<std::string>{});
}

TEST(MobileTaskTest, WhatEndsThePassAnswersFalseAndClosesBoth) {
    {
        SCOPED_TRACE("no support folder");
        testkit::TempDir dir;
        // A regular file stands where the support folder should be, so no database can be opened
        // below it.
        testkit::writeFile(dir / "file", "");
        MobileSyncEnvironment env{dir / "file",
                                  SecretsStore(std::make_shared<MemorySecretsBackend>()),
                                  ProviderFactory(ProviderFactorySettings{})};
        EXPECT_FALSE(mobileTaskHandler(kTask, {}, [&] { return env; }));
        // The same environment throws when the cycle is called directly, which shows that it is
        // the handler that turns the exception into false.
        EXPECT_THROW(runMobileSyncCycle(env), SqliteError);
    }
    {
        SCOPED_TRACE("an environment that cannot be made");
        // The return type is written out because the body only throws; it would otherwise be
        // deduced as void and not fit the handler's parameter.
        EXPECT_FALSE(mobileTaskHandler(kTask, {}, []() -> MobileSyncEnvironment {
            throw StateError("The application-support folder cannot be found");
        }));
    }
    {
        SCOPED_TRACE("the keychain fails");
        MobilePass pass;
        pass.addAccount("dav", ProviderKind::webdav, closedWebDav(),
                        FieldValues{{"password", "p"}});
        pass.addPairing(scheduledPairing("p", "dav", pass.folder("p")));
        // Set only after addAccount(), which itself needs a working keychain. An account without a
        // secret is merely skipped, but a keychain that fails ends the whole pass.
        pass.keychain->setFailure(KeychainError(7, "locked"));
        EXPECT_FALSE(pass.run());
        EXPECT_THROW(runMobileSyncCycle(pass.environment()), KeychainError);
        EXPECT_EQ(openFilesBelow(pass.support()), std::vector<std::string>{});
        pass.keychain->setFailure(std::nullopt);
        // A keychain failure is not written down as a failed run of the pairing.
        EXPECT_TRUE(pass.reports("p").empty());
    }
    {
        SCOPED_TRACE("a failure cannot be recorded");
        MobilePass pass;
        pass.addAccount("hub", ProviderKind::github, {}, FieldValues{{"token", "t"}});
        pass.addPairing(scheduledPairing("p", "hub", pass.folder("p")));
        // The GitHub pairing is sure to fail, and without this table its failure cannot be stored.
        // The raw connection is a temporary, closed again before the pass starts. The reports
        // cannot be read afterwards, so only the answer and the open files are checked.
        sqlite::Database((pass.support() / kAppDatabaseFileName).string())
            .exec("DROP TABLE activity");
        EXPECT_FALSE(pass.run());
        EXPECT_EQ(openFilesBelow(pass.support()), std::vector<std::string>{});
    }
}

// The handler run by the test scheduler in a process of its own, with the
// installed application's environment below a throwaway data folder.
TEST(MobileTaskHarnessTest, AnswersTheSchedulerThroughItsExitStatus) {
    testkit::TempDir home;
    const auto run = [&](const QString& task, const QString& dataHome) {
        // Starts from the real environment so that the child keeps its search and library paths;
        // only the variables below are redirected.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", QString::fromStdString(home.str()));
        env.insert("XDG_DATA_HOME", dataHome);
        // No keychain: a pass without pairings must not need one.
        env.insert("DBUS_SESSION_BUS_ADDRESS",
                   "unix:path=" + QString::fromStdString(home.str()) + "/no-bus");
        QProcess harness;
        harness.setProcessEnvironment(env);
        harness.start(WENDLEMARK_MOBILE_TASK_HARNESS, {task});
        EXPECT_TRUE(harness.waitForFinished(60000));
        return harness.exitCode();
    };
    const QString data = QString::fromStdString((home / "data").string());
    // The last part is the application name that the harness sets, below the folder given as
    // XDG_DATA_HOME.
    const fs::path support = home / "data" / "wendlemark";

    EXPECT_EQ(run("other.task", data), 0);
    // Another task's name answers true without even creating the support folder.
    EXPECT_FALSE(fs::exists(support));
    EXPECT_EQ(run(QString::fromStdString(kTask), data), 0);
    EXPECT_TRUE(fs::exists(support / "wendlemark.db"));
    EXPECT_TRUE(fs::exists(support / "sync_index.db"));

    // With a regular file as the data home the support folder cannot be created below it, so the
    // handler answers false and the exit status is 1.
    testkit::writeFile(home / "a-file", "");
    EXPECT_EQ(
        run(QString::fromStdString(kTask), QString::fromStdString((home / "a-file").string())), 1);
}

// Whole runs in place against the WebDAV test server.
class MobileSyncIntegrationTest : public ::testing::Test, protected testkit::RemoteTargetFixture {
protected:
    void SetUp() override {
        open(ProviderKind::webdav);
        // A skip or fatal failure inside open() returns only from open(), so it has to be checked
        // here before the target is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        const ProviderSpec server = spec();
        // The pass must build its providers with the fixture's factory, the same one that
        // remoteFiles() uses.
        pass.factory = factory();
        pass.addAccount("dav", ProviderKind::webdav, server.settings, server.secrets);
    }
    void TearDown() override { close(); }

    // A pairing in a remote folder of its own below the test's prefix.
    Pairing pairing(const std::string& id) {
        target().prepare(prefix() + "/" + id);
        return scheduledPairing(id, "dav", pass.folder(id), prefix() + "/" + id);
    }
    std::map<std::string, std::string> remoteFiles(const std::string& id) {
        ProviderSpec s = spec();
        // With the prefix narrowed to the pairing's folder, paths come back relative to it:
        // "one.txt", not "a-push/one.txt".
        s.remotePrefix = prefix() + "/" + id;
        auto provider = factory().buildProvider(s);
        auto files = testkit::remoteContents(*provider);
        ProviderFactory::disposeProvider(std::move(provider));
        return files;
    }

    MobilePass pass;
};

TEST_F(MobileSyncIntegrationTest, RunsEachScheduledPairingInPlaceAndRecordsItsReport) {
    // A direction that names none of the three runs as push.
    Pairing pushed = pairing("a-push");
    pushed.direction = "Push";
    pushed.concurrency = 2;
    testkit::writeFile(fs::path(pushed.localPath) / "one.txt", "one");
    testkit::writeFile(fs::path(pushed.localPath) / "sub/two.txt", "two");
    pass.addPairing(pushed);

    // A two-way pairing whose file changed on both sides: a conflict.
    Pairing both = pairing("b-both");
    both.direction = "twoWay";
    // A pairing that runs on change has no interval, yet the pass must take it too; of the
    // schedule kinds tried here only manual is left out.
    both.scheduleKind = ScheduleKind::onChange;
    both.intervalMinutes = std::nullopt;
    testkit::writeFile(fs::path(both.localPath) / "shared.txt", "local");
    pass.addPairing(both);
    {
        ProviderSpec s = spec();
        s.remotePrefix = both.remotePrefix;
        auto provider = factory().buildProvider(s);
        // Put there before the first pass, so the two versions meet without any earlier sync that
        // could tell which side changed.
        testkit::uploadBytes(*provider, scratch().path(), "shared.txt", "remote!");
        ProviderFactory::disposeProvider(std::move(provider));
    }

    EXPECT_TRUE(pass.run());
    EXPECT_EQ(remoteFiles("a-push"),
              (std::map<std::string, std::string>{{"one.txt", "one"}, {"sub/two.txt", "two"}}));
    auto pushedReports = pass.reports("a-push");
    ASSERT_EQ(pushedReports.size(), 1u);
    EXPECT_EQ(pushedReports[0].status, SyncStatus::ok);
    EXPECT_EQ(pushedReports[0].filesTransferred, 2);

    const auto bothReports = pass.reports("b-both");
    ASSERT_EQ(bothReports.size(), 1u);
    ASSERT_EQ(bothReports[0].conflicts.size(), 1u);
    const auto conflicts = pass.database().listOpenConflicts("b-both");
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(conflicts[0].relPath, "shared.txt");
    // The path of the conflict copy must be the same in the stored conflict and in the report,
    // since both describe one file.
    EXPECT_EQ(conflicts[0].conflictRelPath, bothReports[0].conflicts[0].conflictRelPath);
    {
        // Reads the column through a connection of its own. The block closes statement and
        // database before the next pass and before the check for open files.
        sqlite::Database raw((pass.support() / kAppDatabaseFileName).string());
        auto st = raw.prepare("SELECT created_at_ms FROM conflicts WHERE pairing_id = ?");
        st.bind(1, "b-both");
        ASSERT_TRUE(st.step());
        // The conflict carries the start time of its run, not the moment at which the row was
        // written.
        EXPECT_EQ(st.columnInt64(0), bothReports[0].startedAtMs);
    }
    // After the conflict the remote version holds the original name.
    EXPECT_EQ(testkit::readFile(fs::path(both.localPath) / "shared.txt"), "remote!");

    // The next pass finds nothing to do and says so.
    EXPECT_TRUE(pass.run());
    pushedReports = pass.reports("a-push");
    ASSERT_EQ(pushedReports.size(), 2u);
    // Reports come newest first: index 0 is the second pass with 0 files, while the first pass had
    // transferred 2.
    EXPECT_EQ(pushedReports[0].status, SyncStatus::ok);
    EXPECT_EQ(pushedReports[0].filesTransferred, 0);
    EXPECT_EQ(openFilesBelow(pass.support()), std::vector<std::string>{});
}

TEST_F(MobileSyncIntegrationTest, TheDeleteGuardStopsTheRunAndNothingChanges) {
    Pairing guarded = pairing("guarded");
    const fs::path local = guarded.localPath;
    for (int i = 0; i < 12; ++i)
        testkit::writeFile(local / ("f" + std::to_string(i) + ".txt"), std::to_string(i));
    pass.addPairing(guarded);
    // The first pass uploads the twelve files and leaves the index that later tells a deleted file
    // from one that never existed.
    ASSERT_TRUE(pass.run());
    ASSERT_EQ(pass.reports("guarded").size(), 1u);
    const auto remoteBefore = remoteFiles("guarded");
    ASSERT_EQ(remoteBefore.size(), 12u);

    // All twelve gone locally: the push would delete every remote file.
    for (int i = 0; i < 12; ++i)
        fs::remove(local / ("f" + std::to_string(i) + ".txt"));
    // A run stopped by the guard does not count as a failed pass, so the answer is still true.
    EXPECT_TRUE(pass.run());
    EXPECT_EQ(remoteFiles("guarded"), remoteBefore);
    // Still the one report of the first pass: the stopped run adds none, whereas an ordinary
    // second run would have made it two.
    EXPECT_EQ(pass.reports("guarded").size(), 1u);
    EXPECT_TRUE(pass.database().listOpenConflicts("guarded").empty());
}

}  // namespace
}  // namespace wendlemark
