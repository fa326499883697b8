// What only the S3 provider does, against the real S3-compatible test server
// on 127.0.0.1 (started by scripts/test-servers/start s3), which verifies
// every signature: signing, key prefixes, paging, multipart uploads, the
// store's error codes. The contract every provider keeps is in
// s3_contract_test.cpp. Each test works under a key prefix of its own, so
// the tests may run in parallel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "http/http_client_error.h"
#include "provider/hashing_file_source.h"
#include "s3/s3_exception.h"
#include "s3/s3_provider.h"
#include "testkit/remote_files.h"
#include "testkit/s3_test_server.h"
#include "testkit/testkit.h"
#include "util/errors.h"
#include "util/md5.h"

namespace wendlemark {
namespace {

using testkit::env;
using testkit::TempDir;
using testkit::writeFile;

constexpr const char* kMd5OfNothing = "d41d8cd98f00b204e9800998ecf8427e";

// Joins the chunks in the order the sink receives them, so a test can compare the whole content at
// once.
std::string download(S3Provider& provider, const std::string& relPath) {
    std::string out;
    provider.openDownload(relPath, [&](const char* d, std::size_t n) { out.append(d, n); }, {});
    return out;
}

// A set forgets order and duplicates. A test that cares whether a path was listed twice has to
// compare sizes as well.
std::set<std::string> pathsOf(const std::vector<RemoteEntry>& entries) {
    std::set<std::string> out;
    for (const auto& e : entries)
        out.insert(e.relPath);
    return out;
}

// The pointer leads into the vector passed in and is good only as long as that vector lives; for a
// temporary that is the end of the full expression.
const RemoteEntry* find(const std::vector<RemoteEntry>& entries, const std::string& relPath) {
    for (const auto& e : entries)
        if (e.relPath == relPath)
            return &e;
    return nullptr;
}

// Gives each test a key prefix of its own and clears it afterwards. Without a server the test
// bodies do not run, so they may use server_ without checking it.
class S3ProviderIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = testkit::S3TestServer::fromEnvironment();
        if (!server_) {
            // A missing server normally skips the test. With this variable set to 1 it fails
            // instead, so that a run meant to include the server cannot pass by skipping
            // everything.
            if (env("WENDLEMARK_REQUIRE_SERVERS") == "1")
                FAIL() << "WENDLEMARK_S3_* not set: start the S3 test server";
            GTEST_SKIP() << "no S3 test server (WENDLEMARK_S3_ENDPOINT unset)";
        }
        // The process id keeps parallel test processes apart, and the counter keeps repeats of one
        // test within a process apart.
        static std::atomic<int> counter{0};
        prefix_ = std::string("it-") +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                  std::to_string(::getpid()) + "-" + std::to_string(counter++);
    }

    void TearDown() override {
        // TearDown also runs after SetUp has skipped or failed, and then there is no server to
        // clean up on.
        if (server_)
            server_->removeAll(prefix_);
    }

    S3Config config(const std::string& folderPrefix) const { return server_->config(folderPrefix); }
    S3Config config() const { return config(prefix_); }

    RemoteEntry uploadText(S3Provider& provider, const std::string& relPath,
                           const std::string& content) {
        // Each call writes a new local file, so uploading the same path twice never reuses the
        // first file. The counter is a plain int, so calls have to come from one thread.
        const auto file = dir_ / ("f" + std::to_string(files_++));
        writeFile(file, content);
        HashingFileSource source(testkit::openForRead(file), relPath,
                                 static_cast<std::int64_t>(content.size()));
        return provider.upload(source, {});
    }

    // Creates a bucket of this test's own, for what must see a whole bucket.
    std::string createOwnBucket(S3Provider& provider) {
        // Bucket names are shared by the whole server, so the process id and a random number below
        // 100000 keep this one apart from those of other runs.
        std::string name = "wm-own-" + std::to_string(::getpid()) + "-" +
                           std::to_string(std::random_device{}() % 100000);
        // S3Provider has no method that creates a bucket, so the request is built by hand and sent
        // through its client, which signs it. A PUT that names a bucket and no key creates that
        // bucket.
        S3Client::Call call;
        call.method = "PUT";
        call.bucket = name;
        call.body = std::make_shared<StringBody>("");
        const HttpResponse r = provider.client().perform(call, {});
        EXPECT_EQ(r.status, 200) << r.body;
        return name;
    }

    std::optional<testkit::S3TestServer> server_;
    std::string prefix_;
    TempDir dir_;
    int files_ = 0;
};

TEST_F(S3ProviderIntegrationTest, TestConnectionFindsTheBucket) {
    S3Provider provider(config());
    EXPECT_NO_THROW(provider.testConnection());
}

TEST_F(S3ProviderIntegrationTest, WrongSecretIsRefusedWithTheStoresCodeAndIsNotTransient) {
    S3Config c = config();
    // The wrong secret contains the right one, so the searches below would notice either of them
    // in an error text.
    c.secretKey = "not-the-secret-" + c.secretKey;
    S3Provider provider(c);
    // Used for both the connection test and the upload, as both must pass the store's refusal on
    // with its code and without the secret.
    const auto check = [&](const std::exception& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("403 SignatureDoesNotMatch: The request signature we calculated"),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find(c.secretKey), std::string::npos);
        EXPECT_EQ(text.find(config().secretKey), std::string::npos);
        // Status 403 is not among those that count as transient (408, 429 and 5xx): the same
        // signature would be refused again.
        EXPECT_FALSE(provider.isTransientError(e));
    };
    try {
        provider.testConnection();
        FAIL() << "accepted a wrong secret";
    } catch (const S3Exception& e) {
        // The exception arrives as an S3Exception and not as the StateError of a missing bucket,
        // so the two causes stay distinguishable.
        EXPECT_EQ(e.statusCode(), 403);
        EXPECT_EQ(e.code(), "SignatureDoesNotMatch");
        check(e);
    }
    try {
        uploadText(provider, "a.txt", "abc");
        FAIL() << "accepted a wrong secret";
    } catch (const S3Exception& e) {
        check(e);
    }
    EXPECT_THROW(provider.list({}), S3Exception);
}

TEST_F(S3ProviderIntegrationTest, MissingBucketFailsTheTestWithItsText) {
    S3Config c = config();
    c.bucket = "wm-no-such-bucket";
    S3Provider provider(c);
    try {
        provider.testConnection();
        FAIL();
    } catch (const StateError& e) {
        // The text includes the "Bad state: " that StateError puts in front, and it names the
        // endpoint without its port.
        EXPECT_EQ(std::string(e.what()),
                  "Bad state: Bucket 'wm-no-such-bucket' not found at 127.0.0.1");
    }
    // Other operations pass the store's error on.
    try {
        // Only testConnection turns a missing bucket into a StateError; a listing raises the
        // store's own 404, which is not worth a retry.
        provider.list({});
        FAIL();
    } catch (const S3Exception& e) {
        EXPECT_EQ(e.statusCode(), 404);
        EXPECT_EQ(e.code(), "NoSuchBucket");
        EXPECT_FALSE(provider.isTransientError(e));
    }
}

// The token and the checksum of a single-part object are its entity tag, the
// MD5 of the content; the upload's entry has no time, the listing's the
// store's.
TEST_F(S3ProviderIntegrationTest, TheTokenIsTheContentsMd5) {
    S3Provider provider(config());
    const auto file = dir_ / "doc.txt";
    writeFile(file, "hello world");
    // The last argument is the length in bytes, and "hello world" has 11.
    HashingFileSource source(testkit::openForRead(file), "doc.txt", 11);
    const RemoteEntry uploaded = provider.upload(source, {});
    // The source hashes what the upload reads from it, so its MD5 is there once the whole file has
    // gone through.
    ASSERT_TRUE(source.md5());
    EXPECT_EQ(uploaded.modifiedMs, std::nullopt);
    EXPECT_EQ(uploaded.checksum, source.md5());
    EXPECT_EQ(uploaded.versionToken, source.md5());

    // An empty file must still be stored as an object, with the MD5 of zero bytes as its tag.
    const RemoteEntry empty = uploadText(provider, "empty.txt", "");
    EXPECT_EQ(empty.checksum, kMd5OfNothing);
    EXPECT_EQ(empty.versionToken, kMd5OfNothing);

    const auto listed = provider.list({});
    const RemoteEntry* doc = find(listed, "doc.txt");
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->modifiedMs);
    const auto nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    // Ten minutes leave room for clocks that disagree, yet a time taken in the wrong zone, off by
    // an hour or more, or given in seconds would still fail.
    EXPECT_LT(std::llabs(*doc->modifiedMs - nowMs), 10 * 60 * 1000);
}

TEST_F(S3ProviderIntegrationTest, PrefixMapsBothWays) {
    // Two providers look at the same objects from different depths: what one calls "a.txt" is
    // "photos/a.txt" to the other.
    S3Provider photos(config(prefix_ + "/photos"));
    S3Provider root(config(prefix_));
    uploadText(photos, "a.txt", "A");
    uploadText(root, "photos/sub/b.txt", "B");
    uploadText(root, "other.txt", "outside the photos prefix");
    // The key prefix ends in "/", so "photos/" does not match "photos-not/c.txt" although both
    // begin with the same letters.
    uploadText(root, "photos-not/c.txt", "a sibling sharing the prefix's letters");

    EXPECT_EQ(pathsOf(photos.list({})), (std::set<std::string>{"a.txt", "sub/b.txt"}));
    EXPECT_EQ(pathsOf(root.list({})), (std::set<std::string>{"photos/a.txt", "photos/sub/b.txt",
                                                             "other.txt", "photos-not/c.txt"}));
    EXPECT_EQ(download(root, "photos/a.txt"), "A");
    EXPECT_EQ(download(photos, "sub/b.txt"), "B");
    // Deleting through the inner provider must remove the object that the outer one lists as
    // "photos/sub/b.txt", and no other.
    photos.deleteFile("sub/b.txt", {});
    EXPECT_EQ(pathsOf(root.list({})),
              (std::set<std::string>{"photos/a.txt", "other.txt", "photos-not/c.txt"}));
}

// Other folders of the bucket filling and emptying meanwhile never fail a
// listing (tests share the bucket, each in a folder of its own).
TEST_F(S3ProviderIntegrationTest, ListingsHoldWhileAnotherFolderComesAndGoes) {
    S3Provider provider(config());
    uploadText(provider, "kept.txt", "kept");
    // The busy folders lie beside the listed one and start with the same letters, so their keys
    // sort close to it without belonging to it.
    const std::string churnPrefix = prefix_ + "-churn";
    std::atomic<bool> stop{false};
    std::atomic<bool> churnFailed{false};
    std::exception_ptr churnError;  // read once joined
    std::mutex churnErrorMutex;
    std::vector<std::thread> churners;
    for (int n = 0; n < 4; ++n) {
        churners.emplace_back([&, n] {
            // An exception that left the thread function would end the whole process, so it is
            // kept here and raised again by the test once the threads are joined.
            try {
                S3Provider other(config(churnPrefix + "-" + std::to_string(n)));
                const auto file = dir_ / ("churn" + std::to_string(n));
                writeFile(file, "c");
                while (!stop) {
                    // A source is read through once by an upload, so each round opens the file
                    // anew.
                    HashingFileSource source(testkit::openForRead(file), "a/b/c.txt", 1);
                    other.upload(source, {});
                    other.deleteFile("a/b/c.txt", {});
                }
            } catch (...) {
                const std::lock_guard lock(churnErrorMutex);
                churnError = std::current_exception();
                churnFailed = true;
            }
        });
    }
    int listings = 0;
    std::string failure;
    // Failures are noted in a string instead of asserted: an ASSERT would return while the threads
    // are still running, and destroying a joinable std::thread terminates the process. The loop
    // ends at the first failure from either side.
    for (; listings < 300 && !churnFailed && failure.empty(); ++listings) {
        try {
            const std::set<std::string> paths = pathsOf(provider.list({}));
            if (paths != std::set<std::string>{"kept.txt"})
                failure = "the listing changed: " + std::to_string(paths.size()) + " entries";
        } catch (const std::exception& e) {
            failure = e.what();
        }
    }
    // The flag has to be set before the joins, since the threads loop until they see it.
    stop = true;
    for (std::thread& churner : churners)
        churner.join();
    // These folders are siblings of the test's own prefix and are removed here by name, after the
    // joins, when nothing can fill them again.
    for (int n = 0; n < 4; ++n)
        server_->removeAll(churnPrefix + "-" + std::to_string(n));
    EXPECT_EQ(failure, "") << "after " << listings << " listings";
    // Comes last, so that the threads are joined and the folders removed before the exception
    // leaves the test.
    if (churnError)
        std::rethrow_exception(churnError);
}

TEST_F(S3ProviderIntegrationTest, EmptyPrefixListsTheWholeBucket) {
    // This provider points at the shared bucket and serves only to send the request that creates
    // the new one.
    S3Provider setup(config(""));
    S3Config c = config("");
    c.bucket = createOwnBucket(setup);
    S3Provider provider(c);
    provider.testConnection();
    // With an empty prefix the bucket itself is the root, so having no objects is a valid empty
    // listing. Under a folder prefix the same state raises RemoteRootMissingError.
    EXPECT_TRUE(provider.list({}).empty());
    provider.ensureLayoutVersion(1, {});
    uploadText(provider, "a.txt", "a");
    uploadText(provider, "deep/er/b.txt", "b");
    // The uploads have made the listing kept by ensureLayoutVersion out of date, so this one is
    // fetched anew. The marker written above must not appear in it.
    EXPECT_EQ(pathsOf(provider.list({})), (std::set<std::string>{"a.txt", "deep/er/b.txt"}));
}

TEST_F(S3ProviderIntegrationTest, LayoutMarkerIsTheObjectBelowThePrefix) {
    S3Provider provider(config());
    provider.ensureLayoutVersion(1, {});
    std::string marker;
    // The marker is read by its full key through the client, because listings leave the metadata
    // folder out.
    provider.client().getObject(config().bucket, prefix_ + "/.wendlemark/format",
                                [&](const char* d, std::size_t n) { marker.append(d, n); }, {});
    EXPECT_EQ(marker, "1\n");
}

// The marker's listed size and tag show whether it needs writing: a run that
// finds it right sends its listing alone, in either order of the two calls.
TEST_F(S3ProviderIntegrationTest, LayoutMarkerIsWrittenOnlyWhereTheListingShowsItMissingOrWrong) {
    std::mutex logMutex;
    std::vector<std::string> log;
    S3ClientOptions options;
    // Reduces each request to a short word: a GET with max-keys is a listing, and a URL ending in
    // the marker's key is a marker request with its status. The tests can then compare whole
    // sequences, order included.
    options.http.observer = [&](const std::string& method, const std::string& url, long status) {
        const bool listing = method == "GET" && url.find("max-keys=") != std::string::npos;
        const bool marker = url.ends_with("/.wendlemark/format");
        std::lock_guard lock(logMutex);
        log.push_back(listing  ? "list"
                      : marker ? method + " marker " + std::to_string(status)
                               : method + " other");
    };
    // Returns what one step sent. The lock is released while the step runs, because the observer
    // takes the same mutex and would otherwise block for good.
    const auto requests = [&](const std::function<void()>& step) {
        {
            std::lock_guard lock(logMutex);
            log.clear();
        }
        step();
        std::lock_guard lock(logMutex);
        return log;
    };
    using Log = std::vector<std::string>;
    const auto markerContent = [&] {
        std::string content;
        // Reads through a provider without the observer, so that checking the marker adds nothing
        // to the log.
        S3Provider(config()).client().getObject(
            config().bucket, prefix_ + "/.wendlemark/format",
            [&](const char* d, std::size_t n) { content.append(d, n); }, {});
        return content;
    };

    {
        SCOPED_TRACE("a prefix that does not exist yet");
        S3Provider provider(config(), options);
        // The listing comes first because it decides whether the PUT is needed; here it shows no
        // marker.
        EXPECT_EQ(requests([&] { provider.ensureLayoutVersion(1, {}); }),
                  (Log{"list", "PUT marker 200"}));
        std::vector<RemoteEntry> listed;
        EXPECT_EQ(requests([&] { listed = provider.list({}); }), Log{})
            << "the listing made for the marker is the run's";
        EXPECT_TRUE(listed.empty());
        EXPECT_EQ(markerContent(), "1\n");
        uploadText(provider, "a.txt", "a");
        // The kept listing was used up by the call above, and the upload would have made it out of
        // date anyway, so a request has to be sent.
        EXPECT_EQ(requests([&] { listed = provider.list({}); }), Log{"list"})
            << "that listing is taken once";
        EXPECT_EQ(pathsOf(listed), std::set<std::string>{"a.txt"});
    }
    {
        SCOPED_TRACE("the marker in place, marker first (a push)");
        // Each case needs a new provider, since an instance remembers both its kept listing and
        // what it last saw of the marker.
        S3Provider provider(config(), options);
        EXPECT_EQ(requests([&] { provider.ensureLayoutVersion(1, {}); }), Log{"list"});
        std::vector<RemoteEntry> listed;
        // No request is expected because the listing from the line above is still kept. This
        // relies on the two calls coming within kKeptListingAge, two seconds.
        EXPECT_EQ(requests([&] { listed = provider.list({}); }), Log{});
        EXPECT_EQ(pathsOf(listed), std::set<std::string>{"a.txt"});
    }
    {
        SCOPED_TRACE("the marker in place, listing first (a two-way run)");
        S3Provider provider(config(), options);
        EXPECT_EQ(requests([&] { provider.list({}); }), Log{"list"});
        // The listing just made has shown a correct marker, so there is nothing to ask and nothing
        // to write.
        EXPECT_EQ(requests([&] { provider.ensureLayoutVersion(1, {}); }), Log{});
    }
    // "2\n" has the same two bytes of length as the right marker and can be told apart only by its
    // tag, while the other two differ in size.
    for (const std::string wrong : {"2\n", "1", "1\n\n"}) {
        SCOPED_TRACE("a marker holding \"" + wrong + "\"");
        StringBody body(wrong);
        S3Provider(config()).client().putObject(config().bucket, prefix_ + "/.wendlemark/format",
                                                body, {});
        S3Provider provider(config(), options);
        EXPECT_EQ(requests([&] { provider.ensureLayoutVersion(1, {}); }),
                  (Log{"list", "PUT marker 200"}));
        EXPECT_EQ(markerContent(), "1\n");
    }
    {
        SCOPED_TRACE("the marker gone, listing first");
        // The file a.txt from the first case is still there, so the prefix is not empty and the
        // listing below succeeds without the marker.
        S3Provider(config()).client().deleteObject(config().bucket, prefix_ + "/.wendlemark/format",
                                                   {});
        S3Provider provider(config(), options);
        EXPECT_EQ(requests([&] { provider.list({}); }), Log{"list"});
        // A PUT alone: the earlier listing has already shown that the marker is missing, so no
        // second listing is made.
        EXPECT_EQ(requests([&] { provider.ensureLayoutVersion(1, {}); }), Log{"PUT marker 200"});
        EXPECT_EQ(markerContent(), "1\n");
    }
}

// The names themselves are the contract suite's; here the prefix is awkward
// too, as it enters every key.
TEST_F(S3ProviderIntegrationTest, AwkwardPrefixAndKeysRoundTrip) {
    // Blank, "+" and "=" have meanings of their own in queries and "ü" takes two bytes, so a slip
    // in encoding the prefix would break the signature or list another folder.
    S3Provider provider(config(prefix_ + "/sp ace+=ü"));
    const std::vector<std::string> names = {
        "\xC3\xBC.txt", "a b.txt", "c+d.txt", "e=f.txt", "dir with space/\xC3\xBC+=x.txt",
        "q?%#~!(x).txt"};
    // "&" and "'" are left out: the test server escapes them twice in listings.
    for (const auto& name : names)
        uploadText(provider, name, "content of " + name);
    const auto listed = provider.list({});
    // The names come back from the listing byte for byte as they were uploaded, which shows that
    // encoding and decoding cancel out.
    EXPECT_EQ(pathsOf(listed), std::set<std::string>(names.begin(), names.end()));
    for (const auto& name : names) {
        EXPECT_EQ(download(provider, name), "content of " + name) << name;
        // 11 is the length of "content of ", so the sum is the byte length of the whole content; a
        // name's size counts bytes, not characters.
        EXPECT_EQ(find(listed, name)->checksum,
                  Md5::ofBytes(("content of " + name).data(), name.size() + 11));
    }
    for (const auto& name : names)
        provider.deleteFile(name, {});
    // Without a single object the folder is gone; it never lists as empty.
    EXPECT_THROW(provider.list({}), RemoteRootMissingError);
}

TEST_F(S3ProviderIntegrationTest, DownloadOfAMissingKeyNamesTheStoresCode) {
    S3Provider provider(config());
    try {
        // The sink ignores its input, as the call is expected to end in an exception.
        provider.openDownload("gone.txt", [](const char*, std::size_t) {}, {});
        FAIL();
    } catch (const S3Exception& e) {
        EXPECT_EQ(e.statusCode(), 404);
        EXPECT_EQ(e.code(), "NoSuchKey");
        // The text gives the method, the bucket and the full key with its prefix, so a user can
        // find the object in the store and not only its relative path.
        EXPECT_NE(std::string(e.what()).find("S3 GET " + config().bucket + "/" + prefix_ +
                                             "/gone.txt failed with 404 NoSuchKey: "),
                  std::string::npos)
            << e.what();
    }
}

TEST_F(S3ProviderIntegrationTest, ListingOf2500ObjectsTakesThreePagesAndYieldsEachOnce) {
    std::atomic<int> listRequests{0};
    S3ClientOptions options;
    options.http.observer = [&](const std::string& method, const std::string& url, long status) {
        // Only answered listings with the full page size count, so a failed attempt would not
        // raise the number. The counter is atomic because the provider may be used from several
        // threads.
        if (method == "GET" && url.find("max-keys=1000") != std::string::npos && status == 200)
            ++listRequests;
    };
    S3Provider provider(config(), options);
    constexpr int kCount = 2500;
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    std::mutex errorsMutex;
    std::vector<std::string> errors;
    // Eight is the number of overlapping transfers the provider is meant to bear.
    for (int t = 0; t < 8; ++t) {
        workers.emplace_back([&] {
            // The shared counter hands each number to exactly one thread; a thread stops when the
            // number it draws is 2500 or more.
            for (int i = next++; i < kCount; i = next++) {
                char name[32];
                // The remainder spreads the objects over seven folders and the padded number keeps
                // the names unique: 10 gives "d3/obj-00010".
                std::snprintf(name, sizeof name, "d%d/obj-%05d", i % 7, i);
                StringBody body(name);
                try {
                    // Goes straight to the client, so objectKey has to put the prefix in front, as
                    // the provider's own upload would.
                    provider.client().putObject(config().bucket, provider.objectKey(name), body,
                                                {});
                } catch (const std::exception& e) {
                    std::lock_guard lock(errorsMutex);
                    errors.push_back(e.what());
                }
            }
        });
    }
    for (auto& w : workers)
        w.join();
    // Read without the lock because the threads have been joined.
    ASSERT_TRUE(errors.empty()) << errors.front();

    const auto listed = provider.list({});
    // 2500 objects at 1000 a page make pages of 1000, 1000 and 500.
    EXPECT_EQ(listRequests.load(), 3);
    EXPECT_EQ(listed.size(), static_cast<std::size_t>(kCount));
    // The count above would miss one object lost and another listed twice; the set drops
    // duplicates and so reveals that.
    EXPECT_EQ(pathsOf(listed).size(), static_cast<std::size_t>(kCount))
        << "an object was listed twice";
}

TEST_F(S3ProviderIntegrationTest, MultipartUploadRoundTripsWithTheListingsToken) {
    std::atomic<int> initiations{0}, parts{0};
    S3ClientOptions options;
    // Threshold and part size are both 5 MiB, the smallest size S3 accepts for a part other than
    // the last, which keeps the test file small.
    options.multipartThreshold = 5 << 20;
    options.partSize = 5 << 20;
    options.http.observer = [&](const std::string& method, const std::string& url, long) {
        // Tells the requests apart by their queries: the POST with "uploads" opens the upload, and
        // each PUT with a part number carries one part.
        if (method == "POST" && url.find("?uploads=") != std::string::npos)
            ++initiations;
        if (method == "PUT" && url.find("partNumber=") != std::string::npos)
            ++parts;
    };
    S3Provider provider(config(), options);
    // 12 MiB and 123 bytes split into two parts of 5 MiB and a last one of 2 MiB and 123 bytes,
    // hence the three parts expected below.
    const std::string content = testkit::randomContent((12 << 20) + 123, 7);
    const auto file = dir_ / "big.bin";
    writeFile(file, content);
    std::int64_t lastProgress = 0;
    HashingFileSource source(testkit::openForRead(file), "nested/big.bin",
                             static_cast<std::int64_t>(content.size()),
                             [&](std::int64_t n) { lastProgress = n; });
    const RemoteEntry uploaded = provider.upload(source, {});
    EXPECT_EQ(initiations.load(), 1);
    EXPECT_EQ(parts.load(), 3);
    // The last progress value must be the full length, so progress runs over the whole file and
    // does not restart with each part.
    EXPECT_EQ(lastProgress, static_cast<std::int64_t>(content.size()));
    ASSERT_TRUE(source.md5());
    // The source still yields the MD5 of the whole content, though the file went out in parts.
    EXPECT_EQ(*source.md5(), Md5::ofBytes(content.data(), content.size()));

    const auto listed = provider.list({});
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].relPath, "nested/big.bin");
    EXPECT_EQ(listed[0].size, static_cast<std::int64_t>(content.size()));
    // Upload and listing have to give the same token, otherwise an unchanged object would look
    // like a new version at the next listing.
    EXPECT_EQ(listed[0].versionToken, uploaded.versionToken);
    EXPECT_EQ(listed[0].checksum, uploaded.checksum);
    const std::string back = download(provider, "nested/big.bin");
    EXPECT_EQ(back.size(), content.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print both 12 MiB strings.
    EXPECT_TRUE(back == content) << "downloaded bytes differ";
}

TEST_F(S3ProviderIntegrationTest, CancellingAnUploadStopsWithinASecondAndStoresNothing) {
    // The single PUT has to come first: the partial object that the test server keeps from it
    // leaves the prefix non-empty, and without one the listing in the multipart round would raise
    // RemoteRootMissingError.
    for (const bool multipart : {false, true}) {
        SCOPED_TRACE(multipart ? "multipart" : "single PUT");
        std::atomic<int> aborts{0};
        S3ClientOptions options;
        options.http.observer = [&](const std::string& method, const std::string& url,
                                    long status) {
            // The test server answers AbortMultipartUpload with 405 (not
            // implemented there); that the abort is sent is what counts.
            if (method == "DELETE" && url.find("uploadId=") != std::string::npos && status != 0)
                ++aborts;
        };
        // 1 TiB is far above the 48 MiB sent, so the file goes out as a single PUT. The literal is
        // a long long because shifting an int by 40 is not defined.
        options.multipartThreshold = multipart ? (5 << 20) : (1LL << 40);
        options.partSize = 5 << 20;
        S3Provider provider(config(), options);
        const std::string content = testkit::randomContent(48 << 20, 3);
        const auto file = dir_ / "cancel.bin";
        writeFile(file, content);
        std::stop_source stop;
        std::chrono::steady_clock::time_point stoppedAt{};
        // 7 MiB lies inside the second 5 MiB part, so by then the multipart upload is open and
        // there is something to abort. In both rounds most of the file is still unsent.
        const std::int64_t stopAfter = multipart ? (7 << 20) : (2 << 20);
        const std::string relPath = multipart ? "cancel-multipart.bin" : "cancel-single.bin";
        HashingFileSource source(testkit::openForRead(file), relPath,
                                 static_cast<std::int64_t>(content.size()), [&](std::int64_t n) {
                                     // Progress may be reported again after the stop, and the
                                     // second condition keeps the time of the first request from
                                     // being overwritten.
                                     if (n >= stopAfter && !stop.stop_requested()) {
                                         stoppedAt = std::chrono::steady_clock::now();
                                         stop.request_stop();
                                     }
                                 });
        EXPECT_THROW(provider.upload(source, stop.get_token()), CancelledError);
        const auto took = std::chrono::steady_clock::now() - stoppedAt;
        // The second runs from the stop request to the return of upload(), so in the multipart
        // round it includes sending the abort.
        EXPECT_LT(took, std::chrono::seconds(1));
        // The file was not read to its end, so the source must not offer the hash of a part as
        // that of the whole.
        EXPECT_FALSE(source.md5());
        // A multipart upload is aborted, so no object appears. (The test
        // server, unlike S3, keeps the received part of an aborted single PUT,
        // so that case is not checked here.)
        if (multipart) {
            EXPECT_EQ(find(provider.list({}), relPath), nullptr);
            EXPECT_EQ(aborts.load(), 1);
        }
    }
}

}  // namespace
}  // namespace wendlemark
