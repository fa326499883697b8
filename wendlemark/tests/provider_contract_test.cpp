// The remote provider contract, checked the same way on every kind against
// its real server: each provider is built by the factory from a provider
// specification, exactly as a sync run builds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "provider/hashing_file_source.h"
#include "remote_targets.h"
#include "testkit/testkit.h"
#include "util/errors.h"
#include "util/md5.h"

namespace wendlemark {
namespace {

using Clock = std::chrono::steady_clock;
using testkit::downloadBytes;
using testkit::listing;
using testkit::randomContent;

// Gives each test one provider of its own, built once the target is open and disposed of before
// the target is closed.
class ProviderContractIntegrationTest : public testkit::RemoteTargetTest {
protected:
    void SetUp() override {
        RemoteTargetTest::SetUp();
        // A skip or fatal failure in the base SetUp() does not end this function, so without the
        // check build() would run against a target that is not ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        provider_ = build();
    }
    void TearDown() override {
        // Must come before the base TearDown(), while the target that the provider talks to still
        // exists.
        ProviderFactory::disposeProvider(std::move(provider_));
        RemoteTargetTest::TearDown();
    }

    RemoteProvider& provider() { return *provider_; }
    RemoteEntry upload(const std::string& relPath, const std::string& content) {
        return testkit::uploadBytes(*provider_, scratch().path(), relPath, content);
    }
    std::string md5(const std::string& content) {
        return Md5::ofBytes(content.data(), content.size());
    }

    std::unique_ptr<RemoteProvider> provider_;
};

TEST_P(ProviderContractIntegrationTest, WritesTheLayoutMarkerOnceAndNeverListsIt) {
    provider().ensureLayoutVersion(remote_layout::kLayoutVersion, {});
    // The second call meets a marker that is already there and must neither fail nor change it.
    provider().ensureLayoutVersion(remote_layout::kLayoutVersion, {});
    EXPECT_EQ(downloadBytes(provider(), std::string(remote_layout::kFormatFile)), "1\n");
    // The marker has just been downloaded, so it exists; the empty listing shows that it is
    // hidden, not missing.
    EXPECT_TRUE(provider().list({}).empty());

    // A later run's provider finds the marker and writes it again unchanged.
    auto later = build();
    later->ensureLayoutVersion(remote_layout::kLayoutVersion, {});
    EXPECT_EQ(downloadBytes(*later, std::string(remote_layout::kFormatFile)), "1\n");
    ProviderFactory::disposeProvider(std::move(later));
}

TEST_P(ProviderContractIntegrationTest, ListingsNeverShowTheMetadataFolder) {
    provider().ensureLayoutVersion(remote_layout::kLayoutVersion, {});
    // Three near cases: a file inside the metadata folder is hidden, while a name that merely
    // shares its beginning and the same name in a subfolder are listed. A filter that compared
    // only the beginning of the path would lose the second one.
    upload(".wendlemark/inner/state.json", "{}");
    upload(".wendlemark-notes.txt", "a name that only begins like the metadata folder");
    upload("docs/.wendlemark", "a file of that name deeper down is the user's");
    const auto entries = listing(provider());
    std::vector<std::string> paths;
    for (const auto& [path, entry] : entries)
        paths.push_back(path);
    // The listing is keyed by path and iterates in sorted order, so '.' comes before 'd' and the
    // vectors can be compared directly.
    EXPECT_EQ(paths, (std::vector<std::string>{".wendlemark-notes.txt", "docs/.wendlemark"}));
}

TEST_P(ProviderContractIntegrationTest, UploadAnswersWhatTheListingReports) {
    // The sizes run from nothing over a few bytes and 307,200 bytes to 3,145,745 bytes; the odd 17
    // bytes keep the last one off a round block boundary.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"empty.bin", ""},
        {"one.txt", "1"},
        {"small.txt", "hello world!"},
        {"a/medium.bin", randomContent(300 * 1024, 1)},
        {"a/b/big.bin", randomContent(3 * 1024 * 1024 + 17, 2)},
    };
    std::map<std::string, RemoteEntry> uploaded;
    for (const auto& [path, content] : files)
        uploaded[path] = upload(path, content);

    const bool comparable = provider().capabilities().checksumComparable;
    const auto listed = listing(provider());
    ASSERT_EQ(listed.size(), files.size());
    for (const auto& [path, content] : files) {
        SCOPED_TRACE(path);
        ASSERT_EQ(listed.count(path), 1u);
        const RemoteEntry& up = uploaded.at(path);
        const RemoteEntry& l = listed.at(path);
        EXPECT_EQ(up.relPath, path);
        EXPECT_EQ(l.size, static_cast<std::int64_t>(content.size()));
        EXPECT_EQ(up.size, l.size);
        // A token has to be there at all, because two missing tokens would compare equal in the
        // next line.
        ASSERT_TRUE(l.versionToken);
        EXPECT_EQ(up.versionToken, l.versionToken);
        if (comparable) {
            EXPECT_EQ(l.checksum, md5(content));
            // Where checksums are comparable the listing must carry the MD5, but the answer to an
            // upload may leave it out, so that one is checked only when present.
            if (up.checksum) {
                EXPECT_EQ(up.checksum, md5(content));
            }
        } else {
            // A provider that declares its checksums not comparable must report none, so that
            // nobody compares one by mistake.
            EXPECT_FALSE(l.checksum);
        }
    }

    // A fresh provider (a later run) reports the same tokens.
    auto later = build();
    const auto again = listing(*later);
    // Tokens must not depend on the provider object; otherwise a later run would take every
    // unchanged file for a changed one.
    for (const auto& [path, entry] : listed)
        EXPECT_EQ(again.at(path).versionToken, entry.versionToken) << path;
    ProviderFactory::disposeProvider(std::move(later));
}

TEST_P(ProviderContractIntegrationTest, DownloadsWhatWasUploadedAndReplaces) {
    const std::string content = randomContent(2 * 1024 * 1024 + 3, 7);
    upload("x/data.bin", content);
    EXPECT_EQ(downloadBytes(provider(), "x/data.bin"), content);
    EXPECT_EQ(downloadBytes(provider(), "x/data.bin").size(), content.size());

    // Taken before the replacement, to show below that the token changes with the content.
    const RemoteEntry first = listing(provider()).at("x/data.bin");
    const RemoteEntry replaced = upload("x/data.bin", "shorter now");
    EXPECT_EQ(downloadBytes(provider(), "x/data.bin"), "shorter now");
    const auto listed = listing(provider());
    ASSERT_EQ(listed.size(), 1u);
    // "shorter now" has 11 bytes, so nothing of the longer first version may remain.
    EXPECT_EQ(listed.at("x/data.bin").size, 11);
    EXPECT_EQ(listed.at("x/data.bin").versionToken, replaced.versionToken);
    // If the token stayed the same, a listing could not show that the file was replaced.
    EXPECT_NE(listed.at("x/data.bin").versionToken, first.versionToken);
    upload("x/empty", "");
    EXPECT_EQ(downloadBytes(provider(), "x/empty"), "");
}

TEST_P(ProviderContractIntegrationTest, DeletesFilesAndAMissingFileIsNoError) {
    upload("keep.txt", "k");
    upload("gone.txt", "g");
    upload("deep/er/gone.txt", "g");
    provider().deleteFile("gone.txt", {});
    provider().deleteFile("deep/er/gone.txt", {});
    // Two ways of being absent: here only the file is missing from the root, in the next call its
    // folders are missing too. Neither may throw.
    provider().deleteFile("never-there.txt", {});
    provider().deleteFile("no/such/folder.txt", {});
    const auto listed = listing(provider());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed.count("keep.txt"), 1u);
    // Deleting a missing file is quiet, but downloading one has to fail, whatever the kind's
    // exception is.
    EXPECT_ANY_THROW(downloadBytes(provider(), "gone.txt"));
}

TEST_P(ProviderContractIntegrationTest, ListsNestedFoldersAtAnyDepth) {
    // The folder a/b/c holds both a file and a further folder, and a/b/c/d and a/b/c/d/e hold only
    // folders, so a listing has to descend through levels without files.
    const std::vector<std::string> paths = {"top.txt",     "a/one.txt",
                                            "a/b/two.txt", "a/b/c/d/e/f/three.txt",
                                            "z/y/x.txt",   "a/b/c/four.txt"};
    for (const std::string& p : paths)
        upload(p, "content of " + p);
    const auto listed = listing(provider());
    ASSERT_EQ(listed.size(), paths.size());
    for (const std::string& p : paths) {
        // Stops at the first missing path and names it, before a download could fail with a less
        // telling error.
        ASSERT_EQ(listed.count(p), 1u) << p;
        EXPECT_EQ(downloadBytes(provider(), p), "content of " + p);
    }
}

TEST_P(ProviderContractIntegrationTest, ListsAFileNamedLikeATemporaryDownload) {
    // The suffix looks like that of a temporary download, but on the remote side such a file is
    // ordinary content and must not be filtered out.
    upload("report.pdf.wendlemark-tmp", "not ours: the user's file");
    upload("d/x.wendlemark-tmp", "x");
    const auto listed = listing(provider());
    EXPECT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed.count("report.pdf.wendlemark-tmp"), 1u);
    EXPECT_EQ(listed.count("d/x.wendlemark-tmp"), 1u);
    EXPECT_EQ(downloadBytes(provider(), "report.pdf.wendlemark-tmp"), "not ours: the user's file");
}

TEST_P(ProviderContractIntegrationTest, KeepsTheNfcAndNfdFormsOfANameApart) {
    const std::string nfc = "caf\xC3\xA9.txt";   // é as one code point
    const std::string nfd = "cafe\xCC\x81.txt";  // e and a combining acute accent
    upload(nfc, "composed");
    upload(nfd, "decomposed");
    // The literal is split because a hex escape takes in all hex digits that follow: in "\x9Cber"
    // the b and the e would become part of the escape.
    upload(
        "\xC3\x9C"
        "ber/in.txt",
        "folder composed");
    upload(
        "U\xCC\x88"
        "ber/in.txt",
        "folder decomposed");
    const auto listed = listing(provider());
    // A server or provider that normalised names would merge each pair and list two files instead
    // of four.
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(downloadBytes(provider(), nfc), "composed");
    EXPECT_EQ(downloadBytes(provider(), nfd), "decomposed");
    EXPECT_EQ(downloadBytes(provider(),
                            "\xC3\x9C"
                            "ber/in.txt"),
              "folder composed");
    EXPECT_EQ(downloadBytes(provider(),
                            "U\xCC\x88"
                            "ber/in.txt"),
              "folder decomposed");
    // Deleting one form must not take the other with it, although both look the same on screen.
    provider().deleteFile(nfd, {});
    const auto after = listing(provider());
    EXPECT_EQ(after.count(nfc), 1u);
    EXPECT_EQ(after.count(nfd), 0u);
}

// A transfer that a slow link keeps going (the source or the sink waits a
// little at every chunk) ends within a second of the stop request.
TEST_P(ProviderContractIntegrationTest, StopEndsALargeTransferWithinASecond) {
    constexpr std::size_t kSize = 48 * 1024 * 1024;
    const std::string content = randomContent(kSize, 11);
    const auto file = scratch().path() / "large.bin";
    testkit::writeFile(file, content);

    {
        std::stop_source stop;
        // Atomic, so the value is read correctly even if a provider calls the progress callback
        // from a thread of its own.
        std::atomic<Clock::time_point> requested{Clock::time_point{}};
        HashingFileSource source(testkit::openForRead(file), "large.bin",
                                 static_cast<std::int64_t>(kSize), [&](std::int64_t bytes) {
                                     // Only the first call that reports bytes asks for the stop;
                                     // later calls must not move the time from which the second is
                                     // counted.
                                     if (bytes > 0 && !stop.stop_requested()) {
                                         requested = Clock::now();
                                         stop.request_stop();
                                     }
                                     // Stretches the transfer so that it cannot simply finish
                                     // first. With chunks of 64 KiB, for example, 48 MiB would be
                                     // 768 calls and about 1.5 seconds of waiting.
                                     std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                 });
        // The exact type matters: a stopped transfer must be told apart from one that failed.
        EXPECT_THROW(provider().upload(source, stop.get_token()), CancelledError);
        const auto took = Clock::now() - requested.load();
        EXPECT_LT(took, std::chrono::seconds(1)) << "upload";
    }

    // A download of the same size, stopped after its first chunk.
    upload("large.bin", content);
    {
        std::stop_source stop;
        Clock::time_point requested{};
        std::size_t received = 0;
        EXPECT_THROW(provider().openDownload(
                         "large.bin",
                         [&](const char*, std::size_t n) {
                             received += n;
                             if (!stop.stop_requested()) {
                                 requested = Clock::now();
                                 stop.request_stop();
                             }
                             std::this_thread::sleep_for(std::chrono::milliseconds(2));
                         },
                         stop.get_token()),
                     CancelledError);
        // Measured after the exception has arrived, so the time to unwind and close the connection
        // counts as well.
        EXPECT_LT(Clock::now() - requested, std::chrono::seconds(1)) << "download";
        // Fewer bytes than the file has show that the download was cut short and not completed
        // before it threw.
        EXPECT_LT(received, kSize);
    }

    // The provider still works after both.
    EXPECT_EQ(downloadBytes(provider(), "large.bin").size(), kSize);
}

INSTANTIATE_TEST_SUITE_P(All, ProviderContractIntegrationTest,
                         ::testing::ValuesIn(testkit::contractKinds()), testkit::kindParamName);

// Names that trip up encodings and servers, each round-tripped as a file's
// name and as a folder's.
struct AwkwardName {
    // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores; the awkward name itself could not stand there.
    std::string label;
    std::string name;
};

// GoogleTest finds this function by the argument's type and prints the label in its messages
// instead of the raw bytes of the name.
void PrintTo(const AwkwardName& row, std::ostream* out) {
    *out << row.label;
}

// The rows are made so that a wrong or doubled step of encoding changes the name: "%41" would turn
// into "A" if decoded once too often, and "+" into a space in a form-style decoder. The two rows
// of 255 bytes lie at the usual limit for a single file name; the first is 251 letters plus the 4
// bytes of ".txt".
std::vector<AwkwardName> awkwardNames() {
    return {
        {"LeadingSpace", " leading space.txt"},
        {"TrailingSpace", "trailing space.txt "},
        {"TrailingDots", "trailing dots.."},
        {"PercentEncodedLooking", "%41 and %2F and %"},
        {"Plus", "a+b plus.txt"},
        {"Equals", "key=value.txt"},
        {"Hash", "#hash #1.txt"},
        {"QuestionMarkAndAmpersand", "what? this&that.txt"},
        {"Emoji", "emoji \xF0\x9F\x8E\x89\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD.txt"},
        {"NonLatin",
         "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E "
         "\xD0\xBA\xD0\xB8\xD1\x80\xD0\xB8\xD0\xBB\xD0\xBB\xD0\xB8\xD1\x86\xD0\xB0 "
         "\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A"},
        {"Bytes255", std::string(251, 'n') + ".txt"},
        {"Bytes255Multibyte",
         [] {
             // 80 signs of 3 bytes are 240, and with 11 letters and the 4 bytes of ".txt" that
             // makes 255 bytes but only 95 characters. A limit counted in characters would not
             // notice it.
             std::string s;
             for (int i = 0; i < 80; ++i)
                 s += "\xE2\x82\xAC";  // €, three bytes
             return s + std::string(11, 'x') + ".txt";
         }()},
        {"Quotes", "it's \"quoted\".txt"},
        {"XmlSpecials", "<a> & <b>.xml"},
        {"Semicolon", "a;b,c.txt"},
        {"Brackets", "[x] {y} (z).txt"},
        {"BackquoteTildeCaret", "`~^$!@.txt"},
    };
}

// Uses the target fixture directly, because its parameter is a pair of kind and name and not the
// kind alone.
class AwkwardNameIntegrationTest
    : public ::testing::TestWithParam<std::tuple<ProviderKind, AwkwardName>>,
      protected testkit::RemoteTargetFixture {
protected:
    void SetUp() override { open(std::get<0>(GetParam())); }
    void TearDown() override { close(); }
};

// Where a server cannot hold a name at all, the row is skipped for that kind
// with the reason; everything else must round-trip unchanged.
std::optional<std::string> unsupportedBecause(ProviderKind kind, const AwkwardName& row) {
    // Tests for the beginning of the label, so it covers both Bytes255 and Bytes255Multibyte.
    if (kind == ProviderKind::s3 && row.label.rfind("Bytes255", 0) == 0) {
        return std::string(
            "the S3 test server stores each object as a file named after the key's last segment "
            "plus a suffix of its own (\"._S3rver_object\"), which a 255-byte name pushes past "
            "the file system's 255-byte limit; S3 itself allows keys of 1,024 bytes");
    }
    return std::nullopt;
}

TEST_P(AwkwardNameIntegrationTest, RoundTripsUnchanged) {
    const auto& [kind, row] = GetParam();
    // Keeps new rows within the limit, since a longer name could fail on the file system and say
    // nothing about the provider.
    ASSERT_LE(row.name.size(), 255u);
    if (const auto reason = unsupportedBecause(kind, row))
        GTEST_SKIP() << *reason;
    auto provider = build();
    // The name as a file's and as a folder's.
    const std::string atRoot = "in/" + row.name;
    // In this path the name is followed by a slash, so a trailing space or dot stands at the end
    // of a folder name, where a server may treat it differently.
    const std::string inFolder = row.name + "/in.txt";
    const RemoteEntry up1 =
        testkit::uploadBytes(*provider, scratch().path(), atRoot, "root " + row.label);
    const RemoteEntry up2 =
        testkit::uploadBytes(*provider, scratch().path(), inFolder, "folder " + row.label);
    EXPECT_EQ(up1.relPath, atRoot);
    EXPECT_EQ(up2.relPath, inFolder);

    const auto listed = listing(*provider);
    std::vector<std::string> paths;
    for (const auto& [path, entry] : listed)
        paths.push_back(path);
    std::vector<std::string> expected{atRoot, inFolder};
    // The awkward name can fall on either side of "in/": a leading space sorts before it,
    // "trailing dots.." after it. Sorting gives the order in which the listing iterates.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(paths, expected);
    // The comparison above does not stop the test, so a missing path is possible here, and at()
    // would throw and hide the clearer message.
    if (listed.count(atRoot) != 0) {
        EXPECT_EQ(listed.at(atRoot).versionToken, up1.versionToken);
    }
    if (listed.count(inFolder) != 0) {
        EXPECT_EQ(listed.at(inFolder).versionToken, up2.versionToken);
    }

    EXPECT_EQ(downloadBytes(*provider, atRoot), "root " + row.label);
    EXPECT_EQ(downloadBytes(*provider, inFolder), "folder " + row.label);
    provider->deleteFile(atRoot, {});
    provider->deleteFile(inFolder, {});
    std::vector<RemoteEntry> left;
    // Either outcome counts as empty: a list without entries, or the exception, which leaves the
    // vector as it was made.
    try {
        left = provider->list({});
    } catch (const RemoteRootMissingError&) {
        // With its last object gone, a folder on S3 is gone too.
    }
    EXPECT_TRUE(left.empty());
    ProviderFactory::disposeProvider(std::move(provider));
}

// Combines each kind with each name, so a failure points to one name on one server.
INSTANTIATE_TEST_SUITE_P(
    All, AwkwardNameIntegrationTest,
    ::testing::Combine(::testing::ValuesIn(testkit::contractKinds()),
                       ::testing::ValuesIn(awkwardNames())),
    [](const ::testing::TestParamInfo<std::tuple<ProviderKind, AwkwardName>>& info) {
        // The kind comes first and then the label, which keeps the names unique across the
        // combinations and lets a filter pick one kind.
        return std::string(toName(std::get<0>(info.param))) + "_" + std::get<1>(info.param).label;
    });

}  // namespace
}  // namespace wendlemark
