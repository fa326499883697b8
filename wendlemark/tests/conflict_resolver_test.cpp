// Conflict resolution on a real folder and a real server, through the worker
// entry the screens use: the provider is built, used and disposed of on a
// worker of the registry.
#include "services/sync/conflict_resolver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine.h"
#include "index/sqlite_index_store.h"
#include "remote_targets.h"
#include "services/sync/provider_workers.h"
#include "services/sync/worker_registry.h"
#include "testkit/run_harness.h"
#include "util/md5.h"
#include "wait_for.h"

namespace wendlemark {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;
using testkit::randomContent;
using Choices = std::map<std::int64_t, ConflictResolution>;

// In a conflict row the plain path holds their version and the conflict path holds mine. Theirs
// drops the copy, mine moves the copy over the plain path, both leaves the two files as they are.
constexpr ConflictResolution kTheirs = ConflictResolution::keepTheirs;
constexpr ConflictResolution kMine = ConflictResolution::keepMine;
constexpr ConflictResolution kBoth = ConflictResolution::keepBoth;

// Two ways lead to the server: provider_ serves the test itself, to fill the remote side and to
// list it afterwards, while the resolution under test goes through workers_. What the assertions
// read was therefore not held in memory by the code they check.
class ConflictResolverIntegrationTest : public testkit::RemoteTargetTest {
protected:
    void SetUp() override {
        RemoteTargetTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone, so without
        // this check the code below would go on to build a provider for a server that is not
        // there.
        if (IsSkipped() || HasFatalFailure())
            return;
        provider_ = build();
        // Built here and not as a plain member because factory() is used after the base SetUp. As
        // the last member declared, it is destroyed before the gate and the registry it was given.
        workers_.emplace(registry_, factory(), gate_);
        fs::create_directories(root());
    }
    // Also runs when SetUp returned early, with provider_ still null. The provider goes before the
    // base class takes down what it set up.
    void TearDown() override {
        ProviderFactory::disposeProvider(std::move(provider_));
        RemoteTargetTest::TearDown();
    }

    // A subfolder of the scratch folder, so that other files there, such as the sync index of the
    // last test, do not show up in local().
    fs::path root() const { return scratch().path() / "local"; }
    // The same files on both sides.
    void put(const Files& files) {
        putLocal(files);
        putRemote(files);
    }
    void putLocal(const Files& files) {
        for (const auto& [path, content] : files)
            testkit::writeFile(root() / path, content);
    }
    void putRemote(const Files& files) {
        for (const auto& [path, content] : files)
            testkit::uploadBytes(*provider_, scratch().path(), path, content);
    }
    // Keys are paths relative to root(), as in the maps given to put(), so the two compare
    // directly. Directories are not listed: an empty folder left behind would go unnoticed.
    Files local() const {
        Files files;
        for (const auto& entry : fs::recursive_directory_iterator(root())) {
            if (entry.is_regular_file())
                files[fs::relative(entry.path(), root()).string()] = testkit::readFile(entry);
        }
        return files;
    }
    Files remote() { return testkit::remoteContents(*provider_); }

    // Blocks until the worker has answered, so a test may look at both sides as soon as this
    // returns. The last test builds its request itself because it passes the path of an index.
    ConflictResolutionResult resolve(const Choices& choices, const std::vector<ConflictRow>& rows) {
        ConflictResolutionRequest request{"p1", spec(), root().string(), choices, rows, ""};
        return testkit::waitFor(workers_->runConflictResolution(request));
    }

    std::unique_ptr<RemoteProvider> provider_;
    WorkerRegistry registry_;
    std::shared_ptr<SyncAdmissionGate> gate_ = std::make_shared<SyncAdmissionGate>();
    std::optional<ProviderWorkers> workers_;
};

TEST_P(ConflictResolverIntegrationTest, KeepMineReplacesTheFileOnBothSidesByteForByte) {
    // Random bytes rather than text show a conversion or a truncation on the way. The maps are
    // compared inside EXPECT_TRUE so that a failure does not print all 70,000 of them.
    const std::string mine = randomContent(70'000, 1);
    // d/b.txt belongs to no conflict and must come through unchanged.
    put({{"a.txt", "theirs"}, {"a (conflict).txt", mine}, {"d/b.txt", "b"}});
    const ConflictResolutionResult result =
        resolve({{7, kMine}}, {{7, "a.txt", "a (conflict).txt"}});
    EXPECT_TRUE(result.failures.empty());
    EXPECT_EQ(result.resolved, (Choices{{7, kMine}}));
    const Files expected = {{"a.txt", mine}, {"d/b.txt", "b"}};
    EXPECT_TRUE(local() == expected) << "the local copy was moved over a.txt";
    EXPECT_TRUE(remote() == expected) << "the remote a.txt has the copy's bytes, the copy is gone";
}

TEST_P(ConflictResolverIntegrationTest, KeepTheirsDeletesTheRemoteCopyAlsoWhenTheLocalOneIsGone) {
    putRemote({{"a.txt", "theirs"}, {"a (conflict).txt", "mine"}});
    // Row 1 has its copy on the server alone, row 2 has it on both sides. Both must end in the
    // same state.
    putLocal({{"a.txt", "theirs"}});
    putLocal({{"b.txt", "theirs b"}, {"b (conflict).txt", "mine b"}});
    putRemote({{"b.txt", "theirs b"}, {"b (conflict).txt", "mine b"}});
    const ConflictResolutionResult result =
        resolve({{1, kTheirs}, {2, kTheirs}},
                {{1, "a.txt", "a (conflict).txt"}, {2, "b.txt", "b (conflict).txt"}});
    EXPECT_TRUE(result.failures.empty());
    // A local copy that is already gone counts as deleted: row 1 is resolved, not reported as a
    // failure.
    EXPECT_EQ(result.resolved, (Choices{{1, kTheirs}, {2, kTheirs}}));
    const Files expected = {{"a.txt", "theirs"}, {"b.txt", "theirs b"}};
    EXPECT_TRUE(local() == expected);
    EXPECT_TRUE(remote() == expected);
}

TEST_P(ConflictResolverIntegrationTest, KeepBothAndRowsWithoutAChoiceTouchNothing) {
    const Files files = {{"a.txt", "theirs"},
                         {"a (conflict).txt", "mine"},
                         {"b.txt", "b"},
                         {"b (conflict).txt", "b mine"}};
    put(files);
    // The two lists do not match on purpose: choice 99 belongs to no row and row 2 has no choice.
    // Neither may appear as resolved or as failed, while row 1 is resolved although no file
    // changes.
    const ConflictResolutionResult result =
        resolve({{1, kBoth}, {99, kTheirs}},
                {{1, "a.txt", "a (conflict).txt"}, {2, "b.txt", "b (conflict).txt"}});
    EXPECT_TRUE(result.failures.empty());
    EXPECT_EQ(result.resolved, (Choices{{1, kBoth}})) << "row 2 had no choice";
    EXPECT_TRUE(local() == files);
    EXPECT_TRUE(remote() == files);
}

TEST_P(ConflictResolverIntegrationTest, AFailingRowIsReportedByItsFirstLineAndTheOthersStillApply) {
    // A copy whose name holds a line feed and that is gone locally: the
    // upload's read fails with an error text of two lines whose first is
    // longer than the 160 units kept.
    const std::string longName = std::string(150, 'n') + " (conflict\nfrom desk).txt";
    // Nothing is stored for row 2, neither b.txt nor its copy, on either side.
    put({{"a.txt", "a"},
         {"a (conflict).txt", "a mine"},
         {"c.txt", "c"},
         {"c (conflict).txt", "c mine"}});
    // The failing row stands between two good ones, so row 3 shows that the work goes on after the
    // failure.
    const ConflictResolutionResult result =
        resolve({{1, kTheirs}, {2, kMine}, {3, kMine}}, {{1, "a.txt", "a (conflict).txt"},
                                                         {2, "b.txt", longName},
                                                         {3, "c.txt", "c (conflict).txt"}});
    EXPECT_EQ(result.resolved, (Choices{{1, kTheirs}, {3, kMine}}));
    ASSERT_EQ(result.failures.size(), 1u);
    // The failure is filed under the plain path, not under the name of the copy that could not be
    // read.
    EXPECT_EQ(result.failures[0].first, "b.txt");
    const std::string& text = result.failures[0].second;
    // The name has 150 + 10 = 160 characters before its line feed and the error prefix adds 19, so
    // the first line has at least 179 and is cut to exactly 160.
    EXPECT_EQ(text.size(), 160u);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_TRUE(text.starts_with("PathNotFoundError: ")) << text;
    const Files expected = {{"a.txt", "a"}, {"c.txt", "c mine"}};
    EXPECT_TRUE(local() == expected);
    EXPECT_TRUE(remote() == expected);
}

TEST_P(ConflictResolverIntegrationTest, UnsafeOrEqualPathsAreRefusedBeforeAnythingIsTouched) {
    const Files files = {{"a.txt", "theirs"}, {"d/a.txt", "d"}};
    put(files);
    // Row 1 names the same file twice outright, row 2 does so through a dot segment. Others use a
    // parent segment, an absolute path, a backslash or a doubled slash.
    const std::vector<ConflictRow> rows = {
        {1, "a.txt", "a.txt"},      {2, "a.txt", "./a.txt"}, {3, "d/../a.txt", "d/a.txt"},
        {4, "/etc/hosts", "a.txt"}, {5, "a.txt", ""},        {6, "d\\a.txt", "a.txt"},
        {7, "a.txt", "d//a.txt"},
    };
    Choices choices;
    for (const ConflictRow& row : rows) {
        // Spreads the choices over the rows: 3 and 6 keep both, 2 and 4 keep mine, 1, 5 and 7 keep
        // theirs. The paths are thus refused even for keepBoth, which would touch no file.
        choices[row.id] = row.id % 3 == 0 ? kBoth : row.id % 2 == 0 ? kMine : kTheirs;
    }
    const ConflictResolutionResult result = resolve(choices, rows);
    EXPECT_TRUE(result.resolved.empty());
    // Rows 1, 2, 5 and 7 share a.txt and make one entry; d/../a.txt, /etc/hosts and d\a.txt make
    // the other three.
    ASSERT_EQ(result.failures.size(), 4u) << "one entry per distinct relPath";
    for (const auto& [relPath, text] : result.failures) {
        EXPECT_EQ(text, "Invalid argument(s): Conflict paths must be safe and distinct") << relPath;
    }
    EXPECT_TRUE(local() == files);
    EXPECT_TRUE(remote() == files);
}

TEST_P(ConflictResolverIntegrationTest, TheNextPreviewAndRunFindNothingToDoForWhatWasResolved) {
    // Real conflicts of a two-way run, one per choice; the resolution goes
    // through the worker with the pairing's sync index.
    const std::string pairingId = "p1";
    const std::string indexPath = (scratch().path() / "sync_index.db").string();
    SqliteIndexStore index(indexPath);
    SyncEngine engine(index);
    // One cycle of the engine over the same folder, server and index, returned with all its
    // events. With previewOnly the plan is made but not carried out.
    const auto run = [&](bool previewOnly) {
        testkit::EventLog log;
        SyncRunOptions options;
        options.previewOnly = previewOnly;
        engine.run(2, PairingConfig{pairingId, root().string(), SyncDirection::twoWay, {}, "Desk"},
                   *provider_, log.consumer(), options);
        return log;
    };
    // Flattens the plan to lines of kind and path, so a failed comparison prints which operations
    // were left.
    const auto planOf = [](const testkit::EventLog& log) {
        std::vector<std::string> ops;
        for (const SyncEvent& e : log.events()) {
            if (const auto* ready = std::get_if<PlanReady>(&e)) {
                for (const SyncOp& op : ready->plan.ops())
                    ops.push_back(std::string(toName(op.kind)) + " " + op.relPath);
            }
        }
        return ops;
    };
    putLocal({{"mine.txt", "m"}, {"theirs.txt", "t"}, {"both.txt", "b"}});
    // Brings the three files to the server and into the index; without this common state the edits
    // below would not be changes to files already synced.
    ASSERT_EQ(run(false).report().filesTransferred, 3);
    // The contents have 1, 15 and 10 bytes before, here and on the server, so the size alone shows
    // that both sides changed.
    putLocal({{"mine.txt", "my edit, longer"},
              {"theirs.txt", "my edit, longer"},
              {"both.txt", "my edit, longer"}});
    putRemote(
        {{"mine.txt", "their edit"}, {"theirs.txt", "their edit"}, {"both.txt", "their edit"}});
    const SyncReport conflicted = run(false).report();
    ASSERT_EQ(conflicted.conflicts.size(), 3u) << conflicted.toJsonText();

    std::vector<ConflictRow> rows;
    Choices choices;
    for (const ConflictRecord& c : conflicted.conflicts) {
        // Ids count from 1 in the order of the report. The choice goes by path, so the test does
        // not depend on that order.
        const std::int64_t id = static_cast<std::int64_t>(rows.size()) + 1;
        rows.push_back({id, c.relPath, c.conflictRelPath});
        choices[id] = c.relPath == "mine.txt" ? kMine : c.relPath == "theirs.txt" ? kTheirs : kBoth;
    }
    ConflictResolutionRequest request{pairingId, spec(), root().string(), choices, rows, indexPath};
    const ConflictResolutionResult result =
        testkit::waitFor(workers_->runConflictResolution(request));
    // The message is evaluated only when the assertion fails, so front() is never called on an
    // empty list.
    ASSERT_TRUE(result.failures.empty()) << result.failures.front().second;
    ASSERT_EQ(result.resolved.size(), 3u);

    // The preview has to come first: a real run would itself carry out whatever was left and hide
    // it.
    EXPECT_EQ(planOf(run(true)), std::vector<std::string>{}) << "the preview after resolving";
    const SyncReport after = run(false).report();
    EXPECT_EQ(after.filesTransferred, 0) << after.toJsonText();
    EXPECT_EQ(after.filesDeleted, 0);
    EXPECT_TRUE(after.conflicts.empty());
    // The engine chose the name of the copy, so it is taken from the row and not spelled out here.
    std::string bothCopy;
    for (const ConflictRow& row : rows) {
        if (row.relPath == "both.txt")
            bothCopy = row.conflictRelPath;
    }
    const Files expected = {{"mine.txt", "my edit, longer"},
                            {"theirs.txt", "their edit"},
                            {"both.txt", "their edit"},
                            {bothCopy, "my edit, longer"}};
    EXPECT_TRUE(local() == expected);
    EXPECT_TRUE(remote() == expected);
    // What the index holds now is what both sides hold: the rows of the
    // three files and of the one copy left.
    const IndexMap rowsAfter = index.loadAll(pairingId);
    EXPECT_EQ(rowsAfter.size(), 4u);
    ASSERT_EQ(rowsAfter.count("mine.txt"), 1u);
    // The size of my edit. A row left from the conflicting run would still describe their 10 bytes
    // and make the next run see a change.
    EXPECT_EQ(rowsAfter.at("mine.txt").localSize, 15);
    EXPECT_EQ(rowsAfter.at("mine.txt").contentHash, Md5::ofBytes("my edit, longer", 15));
}

std::vector<testkit::TestServer> resolverKinds() {
    return {ProviderKind::webdav, ProviderKind::sftp};
}

// Runs the six tests above once for each of the two kinds, twelve in all.
INSTANTIATE_TEST_SUITE_P(All, ConflictResolverIntegrationTest, ::testing::ValuesIn(resolverKinds()),
                         testkit::kindParamName);

}  // namespace
}  // namespace wendlemark
