// Whole sync runs of the engine against each real server, with the provider
// built by the factory from a specification and disposed of after every run,
// as a sync worker does.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>

#include "diff/conflict_name.h"
#include "engine.h"
#include "index/sqlite_index_store.h"
#include "remote_targets.h"
#include "testkit/forwarding_provider.h"
#include "testkit/run_harness.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

namespace fs = std::filesystem;
using testkit::EventLog;
using Files = std::map<std::string, std::string>;

// The conflict test spells this name out in the file name it expects, so the two must change
// together.
constexpr const char* kDevice = "Test Laptop";

// A tree of `count` small files in nested folders, many with non-ASCII names.
Files generatedTree(int count, unsigned seed) {
    // Names are written as UTF-8 bytes. The "photos" entry is split into two literals because a
    // hex escape takes in every hex digit after it: joined, the "be" of "bersicht" would become
    // part of \x9C.
    static const std::vector<std::string> folders = {
        "",
        "docs/",
        "docs/2024/Q1/",
        "photos/\xC3\x9C"
        "bersicht/",                                                       // Übersicht
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E/\xE3\x83\xA1\xE3\x83\xA2/",  // 日本語/メモ
        "music/Beyonc\xC3\xA9 \xE2\x80\x93 Live/",                         // Beyoncé – Live
        "a/b/c/d/e/",
        "\xD0\xBF\xD1\x80\xD0\xBE\xD0\xB5\xD0\xBA\xD1\x82\xD1\x8B/",  // проекты
        "with space/and.dots/",
        "emoji \xF0\x9F\x8E\x89/",  // 🎉
    };
    static const std::vector<std::string> stems = {
        "notes",
        "na\xC3\xAFve caf\xC3\xA9",
        "Z\xC3\xBCrich",
        "\xCE\xB1\xCE\xB2\xCE\xB3",
        "report final",
        "\xE4\xBD\xA0\xE5\xA5\xBD",
        "x",
        "data-set_v2",
    };
    static const std::vector<std::string> extensions = {".txt", ".md", ".bin", "", ".tar.gz"};
    // A seed gives the same tree again within one build. The order in which one expression makes
    // its draws is left to the compiler, so tests compare against the returned map and never
    // against fixed names.
    std::mt19937 rng(seed);
    Files files;
    // The number i is part of each name, so no two passes give the same path and the map grows by
    // one each time. A count of 300 therefore means exactly 300 files, which the transfer counts
    // in the tests rely on.
    for (int i = 0; files.size() < static_cast<std::size_t>(count); ++i) {
        const std::string path = folders[rng() % folders.size()] + stems[rng() % stems.size()] +
                                 " " + std::to_string(i) + extensions[rng() % extensions.size()];
        // The first argument runs from 0 to 4095, so an empty file can be among them.
        files[path] = testkit::randomContent(rng() % 4096, static_cast<unsigned>(rng()));
    }
    return files;
}

void writeTree(const fs::path& root, const Files& files) {
    // The keys are UTF-8. u8path says so, where a plain path from a string would be read in the
    // platform's own narrow encoding and could garble the non-ASCII names.
    for (const auto& [path, content] : files)
        testkit::writeFile(root / fs::u8path(path), content);
}

// Every regular file under root by relative path.
Files localFiles(const fs::path& root) {
    Files out;
    // The directory iterator throws on a missing root, so a folder that is not there counts as one
    // without files.
    if (!fs::exists(root))
        return out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        // Folders are skipped, so an empty folder left behind does not show in a comparison.
        // generic_string puts forward slashes in the keys on every platform, as in the expected
        // maps.
        if (it->is_regular_file())
            out[fs::relative(it->path(), root).generic_string()] = testkit::readFile(it->path());
    }
    return out;
}

// Gives the plan of the first PlanReady event as a reference into that event, not a copy, so the
// log has to outlive its use. A log without such an event throws, which fails the test.
const SyncPlan& planOf(const EventLog& log) {
    for (const SyncEvent& e : log.events()) {
        if (const auto* ready = std::get_if<PlanReady>(&e))
            return ready->plan;
    }
    throw std::logic_error("no PlanReady event");
}

// A real provider whose remote file changes right after the listing, as
// when another device writes it while the run works: the listing's size no
// longer matches what a download gets.
class ChangesAfterListing final : public testkit::ForwardingProvider {
public:
    ChangesAfterListing(RemoteProvider& inner, const fs::path& scratch, std::string relPath,
                        std::string content)
        : ForwardingProvider(inner),
          scratch_(scratch),
          relPath_(std::move(relPath)),
          content_(std::move(content)) {}

    std::vector<RemoteEntry> list(std::stop_token stop) override {
        // The order matters: the entries are taken first and the file is replaced after, so the
        // caller gets the old size. The upload goes straight to the inner provider; done before
        // the listing, it would leave both in agreement.
        std::vector<RemoteEntry> entries = inner().list(stop);
        testkit::uploadBytes(inner(), scratch_, relPath_, content_);
        return entries;
    }

private:
    fs::path scratch_;
    std::string relPath_;
    std::string content_;
};

// Each helper builds a provider of its own and disposes of it, so what one step hands to the next
// lies only on the server, in the local folders and in the index database under scratch().
class SyncEndToEndIntegrationTest : public testkit::RemoteTargetTest {
protected:
    fs::path folder(const std::string& name) {
        const fs::path p = scratch().path() / name;
        fs::create_directories(p);
        return p;
    }

    // One run of one pairing on a provider of its own, seen through `wrap`
    // when one is given.
    EventLog run(const fs::path& local, SyncDirection direction, const std::string& pairingId,
                 SyncRunOptions options = quick(),
                 const std::function<std::unique_ptr<RemoteProvider>(RemoteProvider&)>& wrap = {}) {
        // Every run in a test opens the same database file, so rows written by one run are there
        // for the next, as after a restart of the worker. The pairing id is what tells the runs of
        // different pairings apart.
        SqliteIndexStore index((scratch().path() / "sync_index.db").string());
        SyncEngine engine(index);
        EventLog log;
        auto provider = build();
        try {
            // Declared inside the try block so that the wrapper is destroyed before the provider
            // it refers to is disposed of, both on a normal end and when the run throws.
            const std::unique_ptr<RemoteProvider> wrapped = wrap ? wrap(*provider) : nullptr;
            engine.run(4, PairingConfig{pairingId, local.string(), direction, {}, kDevice},
                       wrapped ? *wrapped : *provider, log.consumer(), options);
        } catch (...) {
            // Some tests expect the run to throw. The provider is disposed of here first, and the
            // same exception then goes on to the test.
            ProviderFactory::disposeProvider(std::move(provider));
            throw;
        }
        ProviderFactory::disposeProvider(std::move(provider));
        return log;
    }

    // Shortens the first retry delay to 5 ms so that a retried request does not hold up the test;
    // the other options keep their defaults.
    static SyncRunOptions quick() {
        SyncRunOptions options;
        options.retry.firstDelay = std::chrono::milliseconds(5);
        return options;
    }

    Files remote() {
        auto provider = build();
        Files files = testkit::remoteContents(*provider);
        ProviderFactory::disposeProvider(std::move(provider));
        return files;
    }
    std::map<std::string, std::string> remoteTokens() {
        auto provider = build();
        std::map<std::string, std::string> out;
        // An entry without a version token is kept as "-", so a file that appears or goes away
        // still changes the map.
        for (const auto& [path, entry] : testkit::listing(*provider))
            out[path] = entry.versionToken.value_or("-");
        ProviderFactory::disposeProvider(std::move(provider));
        return out;
    }
    // Finds out by downloading the format file. Any exception counts as "not there", so false
    // means no more than that the download failed.
    bool remoteMarkerExists() {
        auto provider = build();
        bool exists = true;
        try {
            testkit::downloadBytes(*provider, std::string(remote_layout::kFormatFile));
        } catch (const std::exception&) {
            exists = false;
        }
        ProviderFactory::disposeProvider(std::move(provider));
        return exists;
    }
    // Writes past the engine, as another device would: the index learns nothing of this file until
    // the next run lists it.
    void uploadRemote(const std::string& relPath, const std::string& content) {
        auto provider = build();
        testkit::uploadBytes(*provider, scratch().path(), relPath, content);
        ProviderFactory::disposeProvider(std::move(provider));
    }

    // Meant for a run that repeats a finished one. An empty plan shows that the index rows and
    // both sides agree; the zero counts show that the report says the same.
    static void expectNoOp(const EventLog& log) {
        EXPECT_TRUE(planOf(log).ops().empty());
        const SyncReport& report = log.report();
        EXPECT_EQ(report.status, SyncStatus::ok);
        EXPECT_EQ(report.filesTransferred, 0);
        EXPECT_EQ(report.filesDeleted, 0);
    }
};

TEST_P(SyncEndToEndIntegrationTest, PushPullAndTwoWayOverAGeneratedTree) {
    const Files tree = generatedTree(300, 1);
    const fs::path pushed = folder("pushed");
    writeTree(pushed, tree);

    const EventLog push = run(pushed, SyncDirection::push, "push");
    EXPECT_EQ(push.report().status, SyncStatus::ok) << push.report().toJsonText();
    EXPECT_EQ(push.report().filesTransferred, 300);
    EXPECT_EQ(remote(), tree);
    // The comparison above passes only if the format file is left out of the remote contents, so
    // its presence needs a check of its own.
    EXPECT_TRUE(remoteMarkerExists());
    expectNoOp(run(pushed, SyncDirection::push, "push"));

    const fs::path pulled = folder("pulled");
    // The new pairing id has no index rows yet, so all 300 files count as downloads although the
    // push pairing already knows them.
    const EventLog pull = run(pulled, SyncDirection::pull, "pull");
    EXPECT_EQ(pull.report().status, SyncStatus::ok) << pull.report().toJsonText();
    EXPECT_EQ(pull.report().filesTransferred, 300);
    EXPECT_EQ(localFiles(pulled), tree);
    expectNoOp(run(pulled, SyncDirection::pull, "pull"));

    // Two-way from a folder that holds files of its own: both sides end up
    // with everything.
    const fs::path both = folder("both");
    // No generated folder is called "own", so the two sets of paths cannot overlap. That makes the
    // expected count 300 downloads plus 20 uploads, 320 in all, and leaves no room for a conflict.
    Files own;
    for (int i = 0; i < 20; ++i)
        own["own/\xC3\xA9l\xC3\xA9ment " + std::to_string(i) + ".txt"] =
            "local only " + std::to_string(i);
    writeTree(both, own);
    const EventLog twoWay = run(both, SyncDirection::twoWay, "two-way");
    EXPECT_EQ(twoWay.report().status, SyncStatus::ok) << twoWay.report().toJsonText();
    EXPECT_EQ(twoWay.report().filesTransferred, 320);
    Files all = tree;
    all.insert(own.begin(), own.end());
    EXPECT_EQ(localFiles(both), all);
    EXPECT_EQ(remote(), all);
    expectNoOp(run(both, SyncDirection::twoWay, "two-way"));
}

TEST_P(SyncEndToEndIntegrationTest, EditsOnBothSidesGiveAConflictCopyOnBothSides) {
    const fs::path local = folder("local");
    const Files tree = {{"notes/todo.txt", "buy milk"}, {"a.txt", "a"}, {"b/c.md", "c"}};
    writeTree(local, tree);
    // This run records the common state that both edits depart from. Without it the case would be
    // two unrelated files under one name, so the test stops here if it fails.
    ASSERT_EQ(run(local, SyncDirection::twoWay, "pairing").report().status, SyncStatus::ok);

    // The edits are 31 bytes here and 26 on the server against the original 8, so each version can
    // be told from the others by its length alone.
    testkit::writeFile(local / "notes/todo.txt", "buy milk and bread (local edit)");
    uploadRemote("notes/todo.txt", "buy oat milk (remote edit)");

    const EventLog log = run(local, SyncDirection::twoWay, "pairing");
    const SyncReport& report = log.report();
    EXPECT_EQ(report.status, SyncStatus::ok) << report.toJsonText();
    // The suffix goes between the stem and the extension, so the copy stays in its folder and
    // remains a .txt file.
    const std::string copy = "notes/todo (conflict from Test Laptop on " +
                             dateStamp(std::chrono::system_clock::now()) + ").txt";
    ASSERT_EQ(report.conflicts.size(), 1u);
    EXPECT_EQ(report.conflicts[0].relPath, "notes/todo.txt");
    EXPECT_EQ(report.conflicts[0].conflictRelPath, copy);
    EXPECT_EQ(report.conflicts[0].device, kDevice);

    Files expected = tree;
    // The remote version keeps the original name and the local one moves to the copy, and both
    // sides must end up with both files.
    expected["notes/todo.txt"] = "buy oat milk (remote edit)";
    expected[copy] = "buy milk and bread (local edit)";
    EXPECT_EQ(localFiles(local), expected);
    EXPECT_EQ(remote(), expected);
    expectNoOp(run(local, SyncDirection::twoWay, "pairing"));
}

TEST_P(SyncEndToEndIntegrationTest, DeletingMostFilesTripsTheGuardAndTheApprovedRunDeletesThose) {
    const fs::path local = folder("local");
    const Files tree = generatedTree(40, 2);
    writeTree(local, tree);
    ASSERT_EQ(run(local, SyncDirection::twoWay, "pairing").report().status, SyncStatus::ok);

    Files kept;
    std::set<std::string> deleted;
    int i = 0;
    for (const auto& [path, content] : tree) {
        // Keeps the files at positions 0, 4, 8 up to 36, which is 10 of 40, and deletes the other
        // 30.
        if (i++ % 4 == 0) {
            kept[path] = content;
        } else {
            fs::remove(local / fs::u8path(path));
            deleted.insert(path);
        }
    }
    ASSERT_EQ(deleted.size(), 30u);

    // The stopped run still publishes its plan with the 30 deletions, but it asks for attention,
    // gives no report and leaves the server as it was.
    const EventLog stopped = run(local, SyncDirection::twoWay, "pairing");
    EXPECT_EQ(stopped.count(SyncEventKind::NeedsAttention), 1);
    EXPECT_FALSE(stopped.hasReport());
    EXPECT_EQ(planOf(stopped).deleteCount(), 30);
    EXPECT_EQ(remote(), tree);

    SyncRunOptions approved = quick();
    // The approval is the number of deletions the stopped run planned. The approved run makes its
    // plan anew, so the stopped one must not have cost it any of them.
    approved.approvedDeleteCount = 30;
    const EventLog log = run(local, SyncDirection::twoWay, "pairing", approved);
    EXPECT_EQ(log.count(SyncEventKind::NeedsAttention), 0);
    std::set<std::string> deletedByRun;
    // The paths are compared as well as the number, since 30 deletions of the wrong files would
    // pass a check of the count alone.
    for (const SyncOp& op : planOf(log).ops()) {
        EXPECT_EQ(op.kind, OpKind::deleteRemote) << op.relPath;
        deletedByRun.insert(op.relPath);
    }
    EXPECT_EQ(deletedByRun, deleted);
    EXPECT_EQ(log.report().filesDeleted, 30);
    EXPECT_EQ(remote(), kept);
    EXPECT_EQ(localFiles(local), kept);
    expectNoOp(run(local, SyncDirection::twoWay, "pairing"));
}

TEST_P(SyncEndToEndIntegrationTest, APreviewChangesNothingOnEitherSide) {
    // Files on both sides that a real run would move both ways.
    uploadRemote("remote only.txt", "from the server");
    // Both sides hold this path with different contents, so there is something to plan in every
    // direction.
    uploadRemote("shared/\xC3\xBC.txt", "server version");
    const fs::path local = folder("local");
    writeTree(local,
              {{"local only.txt", "from this device"}, {"shared/\xC3\xBC.txt", "device version!"}});

    const testkit::TreeState localBefore = testkit::treeState(local);
    const auto remoteBefore = remoteTokens();
    // The three directions can share one pairing id because a preview leaves no rows: each pass
    // starts from the same state as the first.
    for (const SyncDirection direction :
         {SyncDirection::twoWay, SyncDirection::push, SyncDirection::pull}) {
        SCOPED_TRACE(std::string(toName(direction)));
        SyncRunOptions preview = quick();
        preview.previewOnly = true;
        const EventLog log = run(local, direction, "pairing", preview);
        // The plan must not be empty, or the unchanged sides below would prove nothing.
        EXPECT_FALSE(planOf(log).ops().empty());
        EXPECT_FALSE(log.hasReport());
        EXPECT_EQ(testkit::treeState(local), localBefore);
        EXPECT_EQ(remoteTokens(), remoteBefore);
        EXPECT_FALSE(remoteMarkerExists());
        SqliteIndexStore index((scratch().path() / "sync_index.db").string());
        EXPECT_TRUE(index.loadAll("pairing").empty());
    }
}

TEST_P(SyncEndToEndIntegrationTest, ARemoteFolderThatWentAwayFailsPullAndTwoWayAndKeepsEveryFile) {
    const Files tree = {{"a.txt", "a"},
                        {"b.txt", "bb"},
                        {"c/d.txt", "ddd"},
                        {"c/e.txt", "eeee"},
                        {"f.md", "fffff"}};
    const fs::path both = folder("two-way");
    writeTree(both, tree);
    // Both pairings need index rows before the folder goes away. With rows present, an empty
    // listing would look like five files deleted remotely, and the point is that no local file is
    // deleted on that ground.
    ASSERT_EQ(run(both, SyncDirection::twoWay, "two-way").report().status, SyncStatus::ok);
    const fs::path pulled = folder("pulled");
    ASSERT_EQ(run(pulled, SyncDirection::pull, "pull").report().status, SyncStatus::ok);
    ASSERT_EQ(localFiles(pulled), tree);

    // The remote folder is renamed away: nothing is left under its name.
    target().removeAll(prefix());
    for (const auto& [local, direction] :
         {std::pair{both, SyncDirection::twoWay}, std::pair{pulled, SyncDirection::pull}}) {
        SCOPED_TRACE(std::string(toName(direction)));
        const testkit::TreeState before = testkit::treeState(local);
        try {
            run(local, direction, direction == SyncDirection::pull ? "pull" : "two-way");
            FAIL() << "the run must fail";
        } catch (const RemoteRootMissingError& e) {
            // The message has to name the missing folder, so that a user can tell which one is
            // meant.
            EXPECT_NE(std::string(e.what()).find(prefix()), std::string::npos) << e.what();
        }
        EXPECT_EQ(testkit::treeState(local), before) << "all five files stay";
        auto provider = build();
        // Listing must still fail: a run that had created the folder again would make the next one
        // see an empty remote instead of a missing one.
        EXPECT_THROW(provider->list({}), RemoteRootMissingError) << "nothing was written remotely";
        ProviderFactory::disposeProvider(std::move(provider));
    }
}

TEST_P(SyncEndToEndIntegrationTest, APushAndAFirstTwoWayRunCreateARemoteFolderThatIsNotThereYet) {
    const Files tree = {{"a.txt", "a"}, {"c/d.txt", "ddd"}};
    for (const SyncDirection direction : {SyncDirection::push, SyncDirection::twoWay}) {
        SCOPED_TRACE(std::string(toName(direction)));
        // The direction names the pairing, the remote folder and the local folder, so the second
        // pass finds nothing left by the first.
        const std::string id(toName(direction));
        // Two folders deep below the test's own, neither of them there.
        const ProviderSpec spec = target().spec(prefix() + "/new " + id + "/inner");
        const fs::path local = folder(id);
        writeTree(local, tree);
        SqliteIndexStore index((scratch().path() / "sync_index.db").string());
        SyncEngine engine(index);
        // The fixture's run() builds its provider for the test's own folder, so this case builds
        // one from the deeper specification. Each call makes a new provider, so the second has to
        // find the folders the first created on the server.
        const auto runOnce = [&] {
            EventLog log;
            auto provider = factory().buildProvider(spec);
            engine.run(4, PairingConfig{id, local.string(), direction, {}, kDevice}, *provider,
                       log.consumer(), quick());
            Files files = testkit::remoteContents(*provider);
            ProviderFactory::disposeProvider(std::move(provider));
            return std::pair{log.report(), files};
        };
        const auto [first, remoteAfterFirst] = runOnce();
        EXPECT_EQ(first.status, SyncStatus::ok) << first.toJsonText();
        EXPECT_EQ(first.filesTransferred, 2);
        EXPECT_EQ(remoteAfterFirst, tree);
        const auto [second, remoteAfterSecond] = runOnce();
        EXPECT_EQ(second.status, SyncStatus::ok) << second.toJsonText();
        EXPECT_EQ(second.filesTransferred, 0);
        EXPECT_EQ(localFiles(local), tree);
    }
}

TEST_P(SyncEndToEndIntegrationTest, ADownloadOfAnotherLengthThanListedFailsAndKeepsTheLocalFile) {
    const fs::path local = folder("local");
    const std::string listed(30, 'l');
    // One replacement is shorter than the listed 30 bytes and one is longer, so both a download
    // that ends early and one that runs on are covered.
    for (const std::string& served : {std::string(12, 's'), std::string(500, 'g')}) {
        SCOPED_TRACE(served.size());
        // Puts the listed version back on each pass, since the pass before left its replacement on
        // the server.
        uploadRemote("doc.txt", listed);
        testkit::writeFile(local / "doc.txt", "the local version");
        const EventLog log =
            run(local, SyncDirection::pull, "pull", quick(), [&](RemoteProvider& inner) {
                return std::make_unique<ChangesAfterListing>(inner, scratch().path(), "doc.txt",
                                                             served);
            });
        const SyncReport& report = log.report();
        // One file that fails makes the run partial with a single failure entry; it does not make
        // the run throw.
        EXPECT_EQ(report.status, SyncStatus::partial) << report.toJsonText();
        ASSERT_EQ(report.failures.size(), 1u);
        // A GET that names the file's entity tag shows the change before its
        // first byte; over SFTP the length shows it.
        const bool tagged = GetParam().kind != ProviderKind::sftp;
        EXPECT_NE(
            report.failures[0].message.find(tagged ? "is not the listed file" : "listed 30 bytes"),
            std::string::npos)
            << report.failures[0].message;
        EXPECT_EQ(testkit::readFile(local / "doc.txt"), "the local version");
        EXPECT_EQ(localFiles(local).size(), 1u) << "no temporary file stays";
    }
}

TEST_P(SyncEndToEndIntegrationTest, BothSidesHoldingTheSameFileWithoutARowMakeNoConflictCopy) {
    // A run ended between the transfers and their index rows: both sides
    // hold the same files, and the index knows nothing of them.
    const Files tree = {{"a.txt", "the same on both sides"}, {"dir/b.bin", "and this one too"}};
    const fs::path local = folder("local");
    writeTree(local, tree);
    // Uploading past the engine is what leaves the index without rows for these files.
    for (const auto& [path, content] : tree)
        uploadRemote(path, content);

    const EventLog log = run(local, SyncDirection::twoWay, "pairing");
    const SyncReport& report = log.report();
    EXPECT_EQ(report.status, SyncStatus::ok) << report.toJsonText();
    // With no row to compare against, two present files could pass for two independent edits.
    // Equal contents must settle it without a copy.
    EXPECT_TRUE(report.conflicts.empty()) << report.toJsonText();
    EXPECT_EQ(localFiles(local), tree);
    EXPECT_EQ(remote(), tree);
    expectNoOp(run(local, SyncDirection::twoWay, "pairing"));
}

// Runs every test above once for each server in allServers(). GoogleTest needs the names from
// kindParamName to be unique within the suite.
INSTANTIATE_TEST_SUITE_P(All, SyncEndToEndIntegrationTest,
                         ::testing::ValuesIn(testkit::allServers()), testkit::kindParamName);

}  // namespace
}  // namespace wendlemark
