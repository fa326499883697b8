// Whole runs against an SFTP server whose attributes of a file just written
// are a second off what its folder listing reports (the test server's
// second port, scripts/test-servers/sftp-skewed-attributes.py): this
// device's own uploads must never read as remote changes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "engine.h"
#include "index/sqlite_index_store.h"
#include "provider/hashing_file_source.h"
#include "testkit/remote_files.h"
#include "testkit/run_harness.h"
#include "testkit/sftp_test_server.h"
#include "testkit/testkit.h"

namespace wendlemark {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testkit::EventLog;

class SftpSkewedAttributesIntegrationTest : public testkit::SftpIntegrationFixture {
protected:
    void SetUp() override {
        SftpIntegrationFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!server->skewedPort) {
            if (testkit::env("WENDLEMARK_REQUIRE_SERVERS") == "1")
                FAIL() << "WENDLEMARK_SFTP_SKEWED_PORT is not set; start the test server";
            GTEST_SKIP() << "the SFTP test server has no skewed port";
        }
    }

    std::unique_ptr<SftpProvider> skewedProvider() {
        SftpConfig::Fields fields = server->fields(folder);
        fields.port = *server->skewedPort;
        return makeProvider(std::move(fields));
    }

    EventLog run(SyncDirection direction) {
        SqliteIndexStore index((data.path() / "sync_index.db").string());
        SyncEngine engine(index);
        SyncRunOptions options;
        options.retry.firstDelay = std::chrono::milliseconds(5);
        EventLog log;
        auto provider = skewedProvider();
        engine.run(4, PairingConfig{"pairing", tree.str(), direction, {}, "Laptop"}, *provider,
                   log.consumer(), options);
        provider->close();
        return log;
    }

    void writeLocal(const std::string& relPath, const std::string& content) {
        testkit::writeFile(tree.path() / relPath, content);
    }

    testkit::TempDir tree;  // the pairing's local folder
    testkit::TempDir data;  // the sync index
};

const std::map<std::string, std::string> kFiles = {
    {"a.txt", "alpha"},          {"b.bin", "bravo bravo"},
    {"docs/c.md", "charlie"},    {"docs/d.txt", "delta delta delta"},
    {"docs/deep/e.txt", "echo"}, {"docs/deep/f.txt", "foxtrot"},
    {"g.txt", "golf, the last"},
};

TEST_F(SftpSkewedAttributesIntegrationTest,
       TheServerGivesAFileJustWrittenAnotherTimeThanItsListing) {
    // Without this the tests below would prove nothing.
    auto provider = skewedProvider();
    const RemoteEntry uploaded = testkit::uploadBytes(*provider, local.path(), "x.txt", "12345");
    const auto listed = testkit::listing(*provider);
    ASSERT_EQ(listed.count("x.txt"), 1u);
    ASSERT_TRUE(uploaded.modifiedMs && listed.at("x.txt").modifiedMs);
    EXPECT_EQ(*uploaded.modifiedMs, *listed.at("x.txt").modifiedMs + 1000);
    EXPECT_NE(uploaded.versionToken, listed.at("x.txt").versionToken);
    provider->close();
}

TEST_F(SftpSkewedAttributesIntegrationTest, ARunAfterAPushTransfersNothing) {
    for (const auto& [path, content] : kFiles)
        writeLocal(path, content);
    const EventLog push = run(SyncDirection::push);
    ASSERT_EQ(push.report().status, SyncStatus::ok) << push.report().toJsonText();
    EXPECT_EQ(push.report().filesTransferred, static_cast<std::int64_t>(kFiles.size()));

    const EventLog again = run(SyncDirection::push);
    EXPECT_THAT(again.opEvents(), IsEmpty()) << again.report().toJsonText();
    const EventLog twoWay = run(SyncDirection::twoWay);
    EXPECT_THAT(twoWay.opEvents(), IsEmpty()) << twoWay.report().toJsonText();
}

TEST_F(SftpSkewedAttributesIntegrationTest, AnEditAfterAPushUploadsWithoutAConflict) {
    for (const auto& [path, content] : kFiles)
        writeLocal(path, content);
    ASSERT_EQ(run(SyncDirection::push).report().status, SyncStatus::ok);

    writeLocal("docs/d.txt", "delta, edited after the push");
    const EventLog edited = run(SyncDirection::twoWay);
    const SyncReport& report = edited.report();
    EXPECT_EQ(report.status, SyncStatus::ok) << report.toJsonText();
    EXPECT_THAT(edited.opEvents("OpCompleted"), ElementsAre("OpCompleted upload docs/d.txt"));
    EXPECT_THAT(report.conflicts, IsEmpty()) << report.toJsonText();
    EXPECT_EQ(testkit::readFile(tree.path() / "docs/d.txt"), "delta, edited after the push");
    EXPECT_EQ(testkit::readFile(serverPath("docs/d.txt")), "delta, edited after the push");
    std::size_t inDocs = 0;
    for (const auto& entry : fs::directory_iterator(tree.path() / "docs"))
        inDocs += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(inDocs, 2u) << "no conflict copy beside the file";

    const EventLog after = run(SyncDirection::twoWay);
    EXPECT_THAT(after.opEvents(), IsEmpty()) << after.report().toJsonText();
}

}  // namespace
}  // namespace wendlemark
