/*
 * Exercises the FakeProvider test double as a remote store: files go in through upload or putFile
 * and come back through list, openDownload, entry and content. The two helpers at the top carry
 * text through a real temp file and a hashing source on the way up, and through a collecting sink
 * on the way down. The tests then lean on the fake's recorded calls, injected failures, latency
 * and stop tokens, and end with eight threads sharing one provider.
 */
#include "testkit/fake_provider.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "testkit/testkit.h"
#include "util/md5.h"

namespace wendlemark {
namespace {

using namespace std::chrono_literals;
using testkit::FakeFailure;
using testkit::FakeFailureKind;
using testkit::FakeOp;
using testkit::FakeProvider;
using testkit::FakeProviderOptions;
using testkit::TempDir;

// Joins the chunks in the order the sink receives them. If openDownload throws, the partial text
// is lost with the local string, so a test that needs the partial bytes must pass its own sink.
std::string download(FakeProvider& provider, const std::string& path, std::stop_token stop = {}) {
    std::string out;
    provider.openDownload(
        path, [&](const char* data, std::size_t n) { out.append(data, n); }, stop);
    return out;
}

// The MD5 check runs after upload has returned, so it shows that the provider read the whole file
// through the source. When upload throws, the check is skipped and the exception reaches the
// caller.
RemoteEntry uploadText(FakeProvider& provider, const TempDir& dir, const std::string& relPath,
                       const std::string& text, std::stop_token stop = {}) {
    // Hashing the path gives a flat file name, since "a/b.txt" itself would need a subfolder. The
    // same relPath maps to the same temp file, which a second upload overwrites.
    const auto file = dir / ("src-" + std::to_string(std::hash<std::string>{}(relPath)));
    testkit::writeFile(file, text);
    HashingFileSource source(testkit::openForRead(file), relPath,
                             static_cast<std::int64_t>(text.size()));
    RemoteEntry entry = provider.upload(source, stop);
    EXPECT_EQ(source.md5(), Md5::ofBytes(text.data(), text.size())) << "read through the source";
    return entry;
}

TEST(FakeProviderTest, StoresListsAndDeletesLikeARemoteSide) {
    TempDir dir;
    // A chunk size of 3 does not divide the 11 bytes of "hello world", so the round trip also
    // covers a short last chunk.
    FakeProvider provider(FakeProviderOptions{.checksums = true, .chunkSize = 3});
    EXPECT_EQ(provider.capabilities().checksumComparable, true);
    EXPECT_EQ(provider.capabilities().checksumKind, ChecksumKind::md5);

    const RemoteEntry up = uploadText(provider, dir, "a/b.txt", "hello world");
    EXPECT_EQ(up.size, 11);
    // The MD5 of "hello world" is spelled out here so that the expectation does not depend on the
    // Md5 class.
    EXPECT_EQ(up.checksum, "5eb63bbbe01eeed093cb22bb8f5acdc3");
    // Without this check, two empty tokens would compare equal further down and the agreement
    // between upload and list would prove nothing.
    ASSERT_TRUE(up.versionToken);
    provider.putFile("c.bin", "xyz", 1234);
    provider.ensureLayoutVersion(1, {});
    EXPECT_EQ(provider.layoutMarker(), "1\n");

    // Entries are read by index below, hence the ASSERT on the size first. "a/b.txt" was both
    // stored first and sorts first, so this test does not tell the two orders apart.
    const auto listed = provider.list({});
    ASSERT_EQ(listed.size(), 2u) << "the layout marker is never listed";
    EXPECT_EQ(listed[0].relPath, "a/b.txt");
    EXPECT_EQ(listed[0].versionToken, up.versionToken) << "upload and list agree on the token";
    EXPECT_EQ(listed[1].modifiedMs, 1234);
    EXPECT_EQ(download(provider, "a/b.txt"), "hello world");

    // A rewrite with the same content still gets a new token.
    const RemoteEntry again = uploadText(provider, dir, "a/b.txt", "hello world");
    // The token identifies a write and not the content, so a caller can notice a rewrite that
    // leaves size and checksum equal.
    EXPECT_NE(again.versionToken, up.versionToken);

    provider.deleteFile("a/b.txt", {});
    // Deleting a path that does not exist must return normally, yet the call is still recorded, as
    // the count for "never-there" below shows.
    provider.deleteFile("never-there", {});
    EXPECT_EQ(provider.paths(), std::vector<std::string>{"c.bin"});
    EXPECT_THROW(download(provider, "a/b.txt"), PathNotFoundError);

    // "c.bin" came in through putFile, which does not count as an upload, so the total is the two
    // uploadText calls.
    EXPECT_EQ(provider.callCount(FakeOp::upload), 2);
    EXPECT_EQ(provider.callCount(FakeOp::deleteFile, "never-there"), 1);
    // The capabilities queries made earlier are not recorded ahead of the upload.
    EXPECT_EQ(provider.calls().front().op, FakeOp::upload);
    EXPECT_EQ(provider.calls().front().relPath, "a/b.txt");
}

TEST(FakeProviderTest, CapabilitiesCanBeSwitchedOff) {
    FakeProvider provider(FakeProviderOptions{.checksums = false, .versionTokens = false});
    const RemoteEntry e = provider.putFile("x", "1");
    EXPECT_FALSE(e.checksum);
    EXPECT_FALSE(e.versionToken);
    EXPECT_FALSE(provider.capabilities().checksumComparable);
    EXPECT_EQ(provider.capabilities().checksumKind, ChecksumKind::none);
}

TEST(FakeProviderTest, ExtraListingEntriesAreReportedAsGiven) {
    FakeProvider provider;
    provider.putFile("ok", "1");
    // Extra entries follow the stored files and keep the order in which they were added. Their
    // paths are passed on without filtering, even one that climbs out of the root.
    provider.addListingEntry(RemoteEntry{"../evil", 1, {}, {}, {}});
    provider.addListingEntry(RemoteEntry{".wendlemark/format", 2, {}, {}, {}});
    const auto listed = provider.list({});
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[1].relPath, "../evil");
    EXPECT_EQ(listed[2].relPath, ".wendlemark/format");
}

TEST(FakeProviderTest, FailuresByCallNumberAndPath) {
    TempDir dir;
    FakeProvider provider;
    provider.putFile("a", "aaa");
    provider.putFile("b", "bbb");
    // The first two downloads of "a" fail transiently, then it works; "b" is unaffected.
    provider.injectFailure(FakeFailure{.op = FakeOp::openDownload, .relPath = "a", .times = 2});
    // FAIL returns from the test function and does not throw, so with default gtest settings the
    // catch block cannot swallow it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            download(provider, "a");
            FAIL() << "attempt " << attempt << " should fail";
        } catch (const std::exception& e) {
            EXPECT_TRUE(provider.isTransientError(e)) << e.what();
        }
    }
    EXPECT_EQ(download(provider, "a"), "aaa");
    EXPECT_EQ(download(provider, "b"), "bbb");

    // Every delete from the second call on fails for good.
    provider.injectFailure(FakeFailure{
        .op = FakeOp::deleteFile, .fromCall = 2, .times = 0, .kind = FakeFailureKind::permanent});
    // This is the provider's first delete and lies before fromCall = 2, so it succeeds and removes
    // "b".
    provider.deleteFile("b", {});
    // These are delete calls 2 to 4. "b" is already gone, and the injected failure still takes
    // precedence over the quiet handling of a missing path.
    for (int i = 0; i < 3; ++i) {
        try {
            provider.deleteFile("b", {});
        } catch (const std::exception& e) {
            EXPECT_FALSE(provider.isTransientError(e));
            EXPECT_EQ(std::string(e.what()), "Exception: injected deleteFile failure for 'b'");
            // Skips the ADD_FAILURE below, which is reached when a delete returns without
            // throwing. There, i = 0 stands for call 2.
            continue;
        }
        ADD_FAILURE() << "delete " << i + 2 << " should fail";
    }
    provider.clearFailures();
    // This fifth delete would fail as well without clearFailures, because times = 0 puts no end to
    // the failure.
    provider.deleteFile("b", {});

    // Layout and listing failures are there too.
    provider.injectFailure(FakeFailure{.op = FakeOp::list, .kind = FakeFailureKind::permanent});
    // With times left at its default the failure fires once, so the second listing succeeds.
    EXPECT_THROW(provider.list({}), testkit::FakePermanentError);
    EXPECT_NO_THROW(provider.list({}));
    EXPECT_FALSE(provider.isTransientError(CancelledError()));
}

TEST(FakeProviderTest, FailuresMidwayLeaveTheStoredFileAlone) {
    TempDir dir;
    FakeProvider provider(FakeProviderOptions{.chunkSize = 4});
    provider.putFile("f", "0123456789");
    const auto before = provider.entry("f");

    // "new content" has 11 bytes, so with chunks of 4 the failure after 5 bytes falls inside the
    // second chunk, when part of the upload has already been read.
    provider.injectFailure(FakeFailure{.op = FakeOp::upload, .relPath = "f", .afterBytes = 5});
    EXPECT_THROW(uploadText(provider, dir, "f", "new content"), testkit::FakeTransientError);
    EXPECT_EQ(provider.content("f"), "0123456789");
    EXPECT_EQ(provider.entry("f")->versionToken, before->versionToken);

    // Six bytes are one full chunk "0123" and half of the next, so the fake has to cut the second
    // chunk to "45" before it fails.
    provider.injectFailure(
        FakeFailure{.op = FakeOp::openDownload, .relPath = "f", .afterBytes = 6});
    std::string got;
    EXPECT_THROW(
        provider.openDownload("f", [&](const char* d, std::size_t n) { got.append(d, n); }, {}),
        testkit::FakeTransientError);
    EXPECT_EQ(got, "012345") << "exactly the bytes before the failure arrive";

    // A failing sink passes through unchanged.
    struct SinkFull : std::runtime_error {
        // A type local to this test, so catching exactly SinkFull shows that the provider neither
        // wraps nor replaces an exception from the sink.
        SinkFull() : std::runtime_error("disk full") {}
    };
    EXPECT_THROW(provider.openDownload("f", [](const char*, std::size_t) { throw SinkFull(); }, {}),
                 SinkFull);
}

TEST(FakeProviderTest, LatencyGivesWayToTheStopToken) {
    TempDir dir;
    // The 10 s latency, the stop after 50 ms and the 5 s limit lie far apart, so a slow machine
    // does not blur whether the wait was cut short.
    FakeProvider provider(FakeProviderOptions{.callLatency = 10s});
    provider.putFile("f", "x");
    std::stop_source stop;
    // Declared after the stop source, so the jthread joins before the source it uses is destroyed.
    std::jthread canceller([&] {
        std::this_thread::sleep_for(50ms);
        stop.request_stop();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(download(provider, "f", stop.get_token()), CancelledError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_THROW(provider.list(stop.get_token()), CancelledError) << "already stopped: at once";
}

TEST(FakeProviderTest, EightConcurrentTransfers) {
    TempDir dir;
    // Each payload has 8193 bytes, which makes nine chunks of up to 1024. At 2 ms per chunk a
    // transfer lasts long enough to overlap with others.
    FakeProvider provider(
        FakeProviderOptions{.checksums = true, .chunkLatency = 2ms, .chunkSize = 1024});
    const std::string payload(8 * 1024, 'p');
    for (int i = 0; i < 8; ++i)
        provider.putFile("down/" + std::to_string(i), payload + char('0' + i));
    // The first upload of up/2 fails once; the workers retry as the executor does.
    provider.injectFailure(FakeFailure{.op = FakeOp::upload, .relPath = "up/2", .times = 1});

    std::atomic<int> failures{0};
    std::vector<std::jthread> workers;
    for (int t = 0; t < 8; ++t) {
        // The worker number is captured by value because the loop variable changes. The rest is
        // captured by reference and outlives the threads, which are joined before the checks.
        workers.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                const std::string up = "up/" + std::to_string(t);
                // The suffix differs for each worker and round, for example "32" for worker 3 in
                // round 2, so a mix-up between uploads shows in the content.
                const std::string text = payload + std::to_string(t * 10 + round);
                // Two attempts are enough because the injected failure fires once.
                for (int attempt = 0; attempt < 2; ++attempt) {
                    try {
                        const auto file = dir / ("w" + std::to_string(t));
                        testkit::writeFile(file, text);
                        // A failed attempt may have read part of the source, so each attempt opens
                        // a new one with a fresh position and hash.
                        HashingFileSource source(testkit::openForRead(file), up,
                                                 static_cast<std::int64_t>(text.size()));
                        provider.upload(source, {});
                        break;
                    } catch (const std::exception& e) {
                        // Counts transient failures too, so the total of 1 checked later is the
                        // injected one. A wrong download would raise it further.
                        ++failures;
                        if (!provider.isTransientError(e)) {
                            ADD_FAILURE() << e.what();
                            break;
                        }
                    }
                }
                const std::string down = "down/" + std::to_string(t);
                if (download(provider, down) != payload + char('0' + t))
                    ++failures;
                provider.list({});
            }
        });
    }
    workers.clear();  // joins
    EXPECT_EQ(failures.load(), 1);
    // The lower bound asks for some overlap and not for all eight at once, which thread scheduling
    // could not promise.
    EXPECT_GE(provider.maxConcurrentTransfers(), 2);
    EXPECT_LE(provider.maxConcurrentTransfers(), 8);
    for (int t = 0; t < 8; ++t) {
        const auto e = provider.entry("up/" + std::to_string(t));
        ASSERT_TRUE(e);
        // The last round wins, so worker 5 must leave the payload followed by "52".
        const std::string text = payload + std::to_string(t * 10 + 2);
        EXPECT_EQ(provider.content("up/" + std::to_string(t)), text);
        EXPECT_EQ(e->checksum, Md5::ofBytes(text.data(), text.size()));
    }
    // The failed attempt counts as a call too: 24 uploads and one retry make 25.
    EXPECT_EQ(provider.callCount(FakeOp::upload), 8 * 3 + 1);
    EXPECT_EQ(provider.callCount(FakeOp::openDownload), 8 * 3);
}

}  // namespace
}  // namespace wendlemark
