// The cases of the remote provider contract, the same for every kind of
// storage (testkit/provider_contract.h says how a package runs them).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "provider/hashing_file_source.h"
#include "provider/upload_token.h"
#include "testkit/provider_contract.h"
#include "testkit/remote_files.h"
#include "util/errors.h"
#include "util/md5.h"

namespace wendlemark::testkit {
namespace {

using Clock = std::chrono::steady_clock;

std::string md5(const std::string& content) {
    return Md5::ofBytes(content.data(), content.size());
}

// A std::map runs through its keys in order, so the paths come out sorted by their bytes; the
// expected lists in the tests below have to be written in that same order.
std::vector<std::string> pathsOf(const std::map<std::string, RemoteEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& [path, entry] : entries)
        out.push_back(path);
    return out;
}

// Runs work(0) .. work(count - 1) on eight threads at once; the errors' texts.
std::vector<std::string> onEightThreads(int count, const std::function<void(int)>& work) {
    // Hands out the indices: each next++ gives one number to one thread, so no index runs twice.
    // Every thread also draws one number past the end before it stops, so with a count of 16 the
    // counter ends at 24.
    std::atomic<int> next{0};
    std::mutex m;
    std::vector<std::string> failures;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = next++; i < count; i = next++) {
                try {
                    work(i);
                } catch (const std::exception& e) {
                    // The error is kept as text here because an exception that left a thread's
                    // function would end the whole process. Several threads may fail at once,
                    // hence the lock; the thread then goes on with the next index.
                    std::lock_guard lock(m);
                    failures.push_back(e.what());
                }
            }
        });
    }
    // The threads are joined before the return, since they hold references to the locals of this
    // function; after that the list can be read without the lock.
    for (std::thread& t : threads)
        t.join();
    return failures;
}

}  // namespace

TEST_P(ProviderContractIntegrationTest, TestsTheConnectionAndClosesAgain) {
    EXPECT_NO_THROW(provider().testConnection({}));
    // Closing twice must be harmless, although the second call finds nothing left to close.
    provider().close();
    provider().close();
}

TEST_P(ProviderContractIntegrationTest, WritesTheLayoutMarkerOnceAndNeverListsIt) {
    provider().ensureLayoutVersion(remote_layout::kLayoutVersion, {});
    provider().ensureLayoutVersion(remote_layout::kLayoutVersion, {});
    // The marker can be downloaded by its path although the listing below stays empty: it is
    // hidden from listings, not unreachable.
    EXPECT_EQ(downloadBytes(provider(), std::string(remote_layout::kFormatFile)), "1\n");
    EXPECT_TRUE(provider().list({}).empty());

    // A later run's provider writes it again, replacing whatever is there.
    upload(std::string(remote_layout::kFormatFile), "something longer\n");
    // The text just put there is longer than the marker, so a write that replaced only the first
    // bytes would leave a tail behind and fail the exact comparison below.
    auto later = build();
    later->ensureLayoutVersion(remote_layout::kLayoutVersion, {});
    EXPECT_EQ(downloadBytes(*later, std::string(remote_layout::kFormatFile)), "1\n");
    later->close();
}

TEST_P(ProviderContractIntegrationTest, ListingsNeverShowTheMetadataFolder) {
    provider().ensureLayoutVersion(remote_layout::kLayoutVersion, {});
    upload(".wendlemark/inner/state.json", "{}");
    upload(".wendlemark-notes.txt", "a name that only begins like the metadata folder");
    upload("docs/.wendlemark", "a file of that name deeper down is the user's");
    upload("docs/plain.txt", "shown everywhere");
    std::vector<std::string> expected{".wendlemark-notes.txt", "docs/.wendlemark",
                                      "docs/plain.txt"};
    if (!target().listsDotNames()) {
        // Such a server shows none of these names, but still holds the files.
        expected = {"docs/plain.txt"};
        EXPECT_EQ(downloadBytes(provider(), ".wendlemark-notes.txt"),
                  "a name that only begins like the metadata folder");
        EXPECT_EQ(downloadBytes(provider(), "docs/.wendlemark"),
                  "a file of that name deeper down is the user's");
    }
    // Neither the layout marker nor .wendlemark/inner/state.json is in either expected list, so
    // the metadata folder has to be hidden at its top and further down.
    EXPECT_EQ(pathsOf(listing(provider())), expected);
}

TEST_P(ProviderContractIntegrationTest, EntryAtAnswersForOneFileAsTheListingDoes) {
    upload("a.txt", "twelve bytes");
    upload("dir/sub/b.bin", randomContent(70 * 1024, 3));
    upload("dir/.hidden", "shown or not, it is there");
    const auto listed = listing(provider());
    for (const std::string path : {"a.txt", "dir/sub/b.bin"}) {
        const auto entry = provider().entryAt(path, {});
        ASSERT_TRUE(entry) << path;
        // The count is asserted first because at() throws for a missing path; this way the test
        // ends with the path's name instead.
        ASSERT_EQ(listed.count(path), 1u) << path;
        EXPECT_EQ(entry->relPath, path);
        EXPECT_EQ(entry->size, listed.at(path).size) << path;
        EXPECT_EQ(entry->checksum, listed.at(path).checksum) << path;
    }
    // Found whether or not the listing shows it.
    const auto hidden = provider().entryAt("dir/.hidden", {});
    ASSERT_TRUE(hidden);
    EXPECT_EQ(hidden->size, 25);
    EXPECT_EQ(listed.count("dir/.hidden"), target().listsDotNames() ? 1u : 0u);
    // No file: nothing there, a folder, a name that only begins like one.
    EXPECT_FALSE(provider().entryAt("missing.txt", {}));
    // This line and the next catch a lookup by prefix: dir/sub begins the path of b.bin and a.tx
    // begins a.txt, yet neither is a file.
    EXPECT_FALSE(provider().entryAt("dir/sub", {}));
    EXPECT_FALSE(provider().entryAt("a.tx", {}));
    EXPECT_FALSE(provider().entryAt("nowhere/c.txt", {}));
}

TEST_P(ProviderContractIntegrationTest, UploadAnswersWhatTheListingReports) {
    // The sizes run from no bytes at all to 3 MiB and 17 bytes (3145745), so that an empty body, a
    // tiny one and one that ends on no round boundary pass through the same checks.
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
    // Equal counts here and a match for each path below together prove that the listing holds
    // these five files and nothing else, such as an entry for a folder.
    ASSERT_EQ(listed.size(), files.size());
    for (const auto& [path, content] : files) {
        SCOPED_TRACE(path);
        ASSERT_EQ(listed.count(path), 1u);
        const RemoteEntry& up = uploaded.at(path);
        const RemoteEntry& l = listed.at(path);
        EXPECT_EQ(up.relPath, path);
        EXPECT_EQ(l.size, static_cast<std::int64_t>(content.size()));
        EXPECT_TRUE(l.sizeKnown);
        EXPECT_EQ(up.size, l.size);
        if (target().listsModificationTimes()) {
            EXPECT_TRUE(l.modifiedMs);
        }
        ASSERT_TRUE(l.versionToken);
        // The token recorded for the upload: the upload's own where the
        // provider promises it is the listed one, else read back from the
        // folder's listing, which reports the file as list() does.
        const UploadedFile sent{path, static_cast<std::int64_t>(content.size()), md5(content),
                                up.versionToken};
        EXPECT_EQ(readBackToken(provider(), sent, {}), l.versionToken);
        if (provider().uploadReturnsListedToken()) {
            EXPECT_EQ(up.versionToken, l.versionToken);
        }
        // For the five files this asks for the root, a and a/b. Each folder listing must agree
        // with the full one, or a token read back from it would look like a change at the next
        // listing.
        const auto folder = byRelPath(provider().listFolder(folderOfRelPath(path), {}));
        ASSERT_EQ(folder.count(path), 1u);
        EXPECT_EQ(folder.at(path).versionToken, l.versionToken);
        EXPECT_EQ(folder.at(path).size, l.size);
        // A listed checksum may be compared with an MD5 only if the capability says so. A
        // comparable provider therefore has to list the exact MD5, and another one must list none
        // rather than a value of a different kind.
        if (comparable) {
            EXPECT_EQ(l.checksum, md5(content));
            if (up.checksum) {
                EXPECT_EQ(up.checksum, md5(content));
            }
        } else {
            EXPECT_FALSE(l.checksum);
        }
    }

    // A folder's listing holds its files alone, and a missing folder none.
    std::vector<std::string> inA;
    // a/b/big.bin lies one folder deeper, so a listing that went down into subfolders would show a
    // second path here.
    for (const RemoteEntry& e : provider().listFolder("a", {}))
        inA.push_back(e.relPath);
    EXPECT_EQ(inA, std::vector<std::string>{"a/medium.bin"});
    EXPECT_TRUE(provider().listFolder("no/such/folder", {}).empty());

    // A fresh provider (a later run) reports the same tokens.
    auto later = build();
    const auto again = listing(*later);
    for (const auto& [path, entry] : listed)
        EXPECT_EQ(again.at(path).versionToken, entry.versionToken) << path;
    later->close();
}

TEST_P(ProviderContractIntegrationTest, DownloadsWhatWasUploadedAndReplaces) {
    const std::string content = randomContent(2 * 1024 * 1024 + 3, 7);
    upload("x/data.bin", content);
    std::string streamed;
    int chunks = 0;
    provider().openDownload("x/data.bin",
                            [&](const char* data, std::size_t n) {
                                streamed.append(data, n);
                                ++chunks;
                            },
                            {});
    EXPECT_EQ(streamed.size(), content.size());
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both strings, about 2 MiB each,
    // on a mismatch.
    EXPECT_TRUE(streamed == content);
    EXPECT_GT(chunks, 1) << "streamed, not in one piece";

    const RemoteEntry first = listing(provider()).at("x/data.bin");
    // The token of this entry is compared with the listed one below, and a plain upload promises
    // that match only where uploadReturnsListedToken() is true.
    const RemoteEntry replaced =
        uploadRecorded(provider(), scratch().path(), "x/data.bin", "shorter now");
    EXPECT_EQ(downloadBytes(provider(), "x/data.bin"), "shorter now");
    const auto listed = listing(provider());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed.at("x/data.bin").size, 11);
    EXPECT_EQ(listed.at("x/data.bin").versionToken, replaced.versionToken);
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
    // The end state is what counts: this file is already deleted, the next was never uploaded, and
    // the last one lacks even its folder, yet none of the three calls may throw.
    provider().deleteFile("gone.txt", {});
    provider().deleteFile("never-there.txt", {});
    provider().deleteFile("no/such/folder.txt", {});
    const auto listed = listing(provider());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed.count("keep.txt"), 1u);
}

TEST_P(ProviderContractIntegrationTest, DownloadOfAMissingFileFailsAndDeliversNothing) {
    upload("present.txt", "p");
    std::size_t delivered = 0;
    try {
        provider().openDownload("missing.txt", [&](const char*, std::size_t n) { delivered += n; },
                                {});
        ADD_FAILURE() << "downloaded a missing file";
    } catch (const std::exception& e) {
        // The error must not count as transient, or a caller would repeat a request that cannot
        // succeed; the category is what tells a missing file from other permanent trouble.
        EXPECT_FALSE(provider().isTransientError(e)) << e.what();
        EXPECT_EQ(failureCategoryOf(e), FailureCategory::notFound) << e.what();
    }
    EXPECT_EQ(delivered, 0u) << "an error reply never reaches the sink";
}

TEST_P(ProviderContractIntegrationTest, ListsNestedFoldersAtAnyDepth) {
    const std::vector<std::string> paths = {"top.txt",     "a/one.txt",
                                            "a/b/two.txt", "a/b/c/d/e/f/three.txt",
                                            "z/y/x.txt",   "a/b/c/four.txt"};
    for (const std::string& p : paths)
        upload(p, "content of " + p);
    const auto listed = listing(provider());
    // Only files count as entries: a folder such as a/b/c/d, which holds nothing but another
    // folder, must not add to the six.
    ASSERT_EQ(listed.size(), paths.size());
    for (const std::string& p : paths) {
        ASSERT_EQ(listed.count(p), 1u) << p;
        EXPECT_EQ(downloadBytes(provider(), p), "content of " + p);
    }
}

// A provider takes the folders its listing showed as the whole truth only
// as far as it may: one that another client made since then, and one made
// since by the same provider on another path, take its uploads all the same.
TEST_P(ProviderContractIntegrationTest, FoldersMadeSinceTheListingTakeUploads) {
    upload("top.txt", "the root exists");
    // After this listing the provider has seen the root alone; each folder used below is new to
    // it.
    ASSERT_EQ(listing(provider()).size(), 1u);
    auto other = build();
    uploadBytes(*other, scratch().path(), "made/by/another.txt", "theirs");
    other->close();
    // made/by exists by now, through the other provider, so finding it already there must not fail
    // the upload.
    uploadBytes(provider(), scratch().path(), "made/by/this.txt", "mine");
    uploadBytes(provider(), scratch().path(), "made/here.txt", "mine too");
    uploadBytes(provider(), scratch().path(), "new/deeper/still.txt", "new folders");
    const auto listed = listing(provider());
    EXPECT_EQ(pathsOf(listed),
              (std::vector<std::string>{"made/by/another.txt", "made/by/this.txt", "made/here.txt",
                                        "new/deeper/still.txt", "top.txt"}));
    EXPECT_EQ(downloadBytes(provider(), "made/by/this.txt"), "mine");
}

TEST_P(ProviderContractIntegrationTest, ListsAFileNamedLikeATemporaryDownload) {
    upload("report.pdf.wendlemark-tmp", "not ours: the user's file");
    upload("d/x.wendlemark-tmp", "x");
    const auto listed = listing(provider());
    // Providers report such names like other files; keeping them out is left to the comparison,
    // where excludeFromComparison marks a path such as f.wendlemark-tmp as excluded.
    EXPECT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed.count("report.pdf.wendlemark-tmp"), 1u);
    EXPECT_EQ(listed.count("d/x.wendlemark-tmp"), 1u);
    EXPECT_EQ(downloadBytes(provider(), "report.pdf.wendlemark-tmp"), "not ours: the user's file");
}

TEST_P(ProviderContractIntegrationTest, KeepsTheNfcAndNfdFormsOfANameApart) {
    const std::string nfc = "caf\xC3\xA9.txt";   // é as one code point
    const std::string nfd = "cafe\xCC\x81.txt";  // e and a combining acute accent
    // The literal is in two pieces because a hex escape takes every hex digit that follows it: in
    // one piece, the b and e of "ber" would be read as part of the escape.
    const std::string nfcFolder =
        "\xC3\x9C"
        "ber/in.txt";
    const std::string nfdFolder =
        "U\xCC\x88"
        "ber/in.txt";
    upload(nfc, "composed");
    upload(nfd, "decomposed");
    upload(nfcFolder, "folder composed");
    upload(nfdFolder, "folder decomposed");
    const auto listed = listing(provider());
    // A provider or storage that normalised names would fold each pair into one and list two
    // files.
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(downloadBytes(provider(), nfc), "composed");
    EXPECT_EQ(downloadBytes(provider(), nfd), "decomposed");
    EXPECT_EQ(downloadBytes(provider(), nfcFolder), "folder composed");
    EXPECT_EQ(downloadBytes(provider(), nfdFolder), "folder decomposed");
    provider().deleteFile(nfd, {});
    const auto after = listing(provider());
    EXPECT_EQ(after.count(nfc), 1u);
    EXPECT_EQ(after.count(nfd), 0u);
}

TEST_P(ProviderContractIntegrationTest, EightOverlappingTransfersKeepTheirContents) {
    constexpr int kFiles = 16;
    std::vector<std::string> contents;
    for (int i = 0; i < kFiles; ++i) {
        // Each file has its own length, from 262144 bytes for the first to 273799 for the last, so
        // contents mixed up between transfers cannot match.
        contents.push_back(randomContent((256 << 10) + static_cast<std::size_t>(i) * 777,
                                         100 + static_cast<unsigned>(i)));
    }
    // Spreads the files over three folders, for example file 7 to d1/f7, so that several threads
    // may need the same new folder at once.
    const auto path = [](int i) { return "d" + std::to_string(i % 3) + "/f" + std::to_string(i); };
    // Sized up front so that each thread writes only its own element and needs no lock.
    std::vector<RemoteEntry> uploaded(kFiles);
    std::vector<std::string> failures = onEightThreads(kFiles, [&](int i) {
        uploaded[i] = uploadRecorded(provider(), scratch().path(), path(i), contents[i]);
    });
    ASSERT_TRUE(failures.empty()) << failures.front();
    std::vector<std::string> back(kFiles);
    failures = onEightThreads(kFiles, [&](int i) { back[i] = downloadBytes(provider(), path(i)); });
    ASSERT_TRUE(failures.empty()) << failures.front();
    const auto listed = listing(provider());
    ASSERT_EQ(listed.size(), static_cast<std::size_t>(kFiles));
    for (int i = 0; i < kFiles; ++i) {
        EXPECT_TRUE(back[i] == contents[i]) << "file " << i;
        EXPECT_EQ(listed.at(path(i)).versionToken, uploaded[i].versionToken) << path(i);
    }
}

TEST_P(ProviderContractIntegrationTest, AFileThatChangesWhileItIsUploadedFailsTheUpload) {
    const auto file = scratch().path() / "grows.txt";
    writeFile(file, "0123456789");
    // The file holds 10 bytes but the source is told 5, which looks to the provider like a file
    // that grew after it was measured.
    HashingFileSource source(openForRead(file), "grows.txt", 5);  // announced shorter
    try {
        provider().upload(source, {});
        ADD_FAILURE() << "uploaded a file that is not what was announced";
    } catch (const FileSystemError& e) {
        EXPECT_FALSE(provider().isTransientError(e)) << "a local change is no remote trouble";
    }
    // A read that did not end as announced yields no checksum, so none can be recorded for it.
    EXPECT_FALSE(source.md5());
}

// A transfer that a slow link keeps going (the source or the sink waits a
// little at every chunk) ends within a second of the stop request.
TEST_P(ProviderContractIntegrationTest, StopEndsALargeTransferWithinASecond) {
    constexpr std::size_t kSize = 48 * 1024 * 1024;
    const std::string content = randomContent(kSize, 11);
    const auto file = scratch().path() / "large.bin";
    writeFile(file, content);

    {
        std::stop_source stop;
        // Atomic because the source may be read on a thread other than this one.
        std::atomic<Clock::time_point> requested{Clock::time_point{}};
        HashingFileSource source(openForRead(file), "large.bin", static_cast<std::int64_t>(kSize),
                                 [&](std::int64_t bytes) {
                                     // Only the first report of bytes sets the time and asks for
                                     // the stop; later ones must not move the moment from which
                                     // the second is counted.
                                     if (bytes > 0 && !stop.stop_requested()) {
                                         requested = Clock::now();
                                         stop.request_stop();
                                     }
                                     std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                 });
        EXPECT_THROW(provider().upload(source, stop.get_token()), CancelledError);
        EXPECT_LT(Clock::now() - requested.load(), std::chrono::seconds(1)) << "upload";
        EXPECT_FALSE(source.md5());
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
        EXPECT_LT(Clock::now() - requested, std::chrono::seconds(1)) << "download";
        // Fewer bytes than the whole file prove that the stop ended the transfer, and not its
        // natural end.
        EXPECT_LT(received, kSize);
    }

    // The provider still works after both.
    EXPECT_EQ(downloadBytes(provider(), "large.bin").size(), kSize);
}

// Where a storage cannot hold a name at all, the row is skipped for that kind
// with the reason; everything else must round-trip unchanged.
TEST_P(AwkwardNameIntegrationTest, RoundTripsUnchanged) {
    const AwkwardName& row = std::get<1>(GetParam());
    // 255 bytes is the usual limit for one file name; a longer row would test that limit and not
    // the name.
    ASSERT_LE(row.name.size(), 255u);
    if (const auto reason = target().cannotHold(row.name))
        GTEST_SKIP() << *reason;
    auto provider = build();
    // The name as a file's and as a folder's.
    const std::string asFile = "in/" + row.name;
    const std::string asFolder = row.name + "/in.txt";
    const RemoteEntry up1 =
        uploadRecorded(*provider, scratch().path(), asFile, "file " + row.label);
    const RemoteEntry up2 =
        uploadRecorded(*provider, scratch().path(), asFolder, "folder " + row.label);
    EXPECT_EQ(up1.relPath, asFile);
    EXPECT_EQ(up2.relPath, asFolder);

    const auto listed = listing(*provider);
    std::vector<std::string> expected{asFile, asFolder};
    // The listing comes sorted, and whether the file in "in" or the folder named by the row is
    // first depends on the bytes of the name.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(pathsOf(listed), expected);
    // The comparison above does not end the test when it fails, so the lookups are guarded; at()
    // would throw on a missing path.
    if (listed.count(asFile) != 0) {
        EXPECT_EQ(listed.at(asFile).versionToken, up1.versionToken);
    }
    if (listed.count(asFolder) != 0) {
        EXPECT_EQ(listed.at(asFolder).versionToken, up2.versionToken);
    }

    EXPECT_EQ(downloadBytes(*provider, asFile), "file " + row.label);
    EXPECT_EQ(downloadBytes(*provider, asFolder), "folder " + row.label);
    provider->deleteFile(asFile, {});
    provider->deleteFile(asFolder, {});
    std::vector<RemoteEntry> left;
    try {
        left = provider->list({});
    } catch (const RemoteRootMissingError&) {
        // With its last object gone, a folder on S3 is gone too.
    }
    EXPECT_TRUE(left.empty());
    provider->close();
}

}  // namespace wendlemark::testkit
