// What only the WebDAV provider does, against a real Apache mod_dav with
// basic auth on 127.0.0.1, started by scripts/test
// (scripts/test-servers/kind-webdav.sh): single MKCOLs, Apache's weak entity
// tags, its status texts. The contract every provider keeps is in
// webdav_contract_test.cpp. Each test works in a remote folder of its own, so
// test processes may run in parallel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

#include "engine.h"
#include "http/http_client.h"
#include "http/http_request.h"
#include "index/sqlite_index_store.h"
#include "provider/upload_token.h"
#include "testkit/remote_files.h"
#include "testkit/run_harness.h"
#include "testkit/testkit.h"
#include "testkit/webdav_test_server.h"
#include "util/errors.h"
#include "util/md5.h"
#include "webdav/webdav_exception.h"
#include "webdav/webdav_provider.h"

namespace wendlemark {
namespace {

using testkit::env;

// Counts the requests a provider sends, by method and URL.
class RequestLog {
public:
    // The observer keeps a pointer to this log, so the log must outlive each provider built with
    // these options. It locks because transfers on several threads report here.
    HttpClientOptions options() {
        HttpClientOptions o;
        o.observer = [this](const std::string& method, const std::string& url, long) {
            std::lock_guard lock(mutex_);
            lines_.push_back(method + " " + url);
        };
        return o;
    }
    int count(const std::string& method) const {
        std::lock_guard lock(mutex_);
        // The blank after the method makes the match exact: the line must begin with "PUT ", not
        // merely with the same letters.
        return static_cast<int>(
            std::count_if(lines_.begin(), lines_.end(),
                          [&](const std::string& l) { return l.rfind(method + " ", 0) == 0; }));
    }
    // Returns a copy made under the lock, so a caller can walk it while requests are still being
    // logged.
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    // Mutable so that the const readers can lock it.
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Gives each test a fresh remote folder on the server and a local temporary folder for its source
// files. SetUp skips or fails when there is no server, and created_ tells TearDown whether there
// is anything to delete.
class WebDavIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = testkit::WebDavTestServer::fromEnvironment();
        if (!server_) {
            // Where servers are required, a missing one is a failure, so that such a run cannot
            // pass by skipping its tests.
            if (env("WENDLEMARK_REQUIRE_SERVERS") == "1") {
                FAIL() << "WENDLEMARK_WEBDAV_URL and WENDLEMARK_WEBDAV_USER are not set";
            }
            GTEST_SKIP() << "no WebDAV test server (set WENDLEMARK_WEBDAV_URL, _USER, _PASS)";
        }
        baseUrl_ = server_->baseUrl;
        pass_ = server_->password;
        // A folder of this test's own below the server's root.
        prefix_ = std::string("it-") +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                  std::to_string(::getpid()) + "-" +
                  std::to_string(std::random_device{}() % 100000);
        // Only 201 will do here: 405 would mean that the folder already exists and may hold files
        // that upset the counts and listings below.
        const HttpResponse r = server_->raw("MKCOL", prefix_ + "/");
        ASSERT_EQ(r.status, 201) << "cannot create the test folder " << prefix_;
        created_ = true;
    }

    void TearDown() override {
        // TearDown also runs after a skipped or failed SetUp, when server_ may be empty, so it
        // must not be used without this check.
        if (created_)
            server_->raw("DELETE", prefix_ + "/");
    }

    WebDavConfig config(const std::string& prefix) const { return server_->config(prefix); }

    // Each call builds a new provider that knows no remote folders yet; tests use this to tell
    // what one provider remembers from what the server holds.
    std::unique_ptr<WebDavProvider> provider(HttpClientOptions options = {}) const {
        return std::make_unique<WebDavProvider>(config(prefix_), std::move(options));
    }

    // Writes the content to a local file of its own, named by the counter, and uploads it. The MD5
    // check proves that the source hashed exactly these bytes while it was being sent.
    RemoteEntry upload(WebDavProvider& p, const std::string& relPath, const std::string& content) {
        const auto file = dir_ / ("src-" + std::to_string(counter_++));
        testkit::writeFile(file, content);
        HashingFileSource source(testkit::openForRead(file), relPath,
                                 static_cast<std::int64_t>(content.size()));
        RemoteEntry e = p.upload(source, {});
        EXPECT_EQ(source.md5(), Md5::ofBytes(content.data(), content.size())) << relPath;
        return e;
    }

    std::string download(WebDavProvider& p, const std::string& relPath) {
        std::string out;
        // The sink receives the body in pieces, which are joined here into one string.
        p.openDownload(relPath, [&](const char* d, std::size_t n) { out.append(d, n); }, {});
        return out;
    }

    static std::map<std::string, RemoteEntry> byPath(const std::vector<RemoteEntry>& entries) {
        std::map<std::string, RemoteEntry> out;
        for (const auto& e : entries) {
            // emplace refuses a second entry with the same path, so a duplicate in the listing is
            // reported instead of being hidden by the map.
            EXPECT_TRUE(out.emplace(e.relPath, e).second) << "listed twice: " << e.relPath;
        }
        return out;
    }

    std::optional<testkit::WebDavTestServer> server_;
    std::string baseUrl_, pass_, prefix_;
    bool created_ = false;
    testkit::TempDir dir_;
    int counter_ = 0;
};

// Apache answers a PUT without an entity tag. A run takes the tokens of its
// uploads from one depth-1 listing per folder after the uploads into it,
// not from a question per file.
TEST_F(WebDavIntegrationTest, APushReadsItsTokensBackWithOneListingPerFolder) {
    // The index database lies in a folder of its own, as inside the tree it would be one of the
    // files to push.
    testkit::TempDir tree;
    testkit::TempDir data;
    for (const std::string path : {"a.txt", "b.txt", "sub/c.txt", "sub/d.txt", "sub/e.txt"})
        testkit::writeFile(tree / path, "content of " + path);
    SqliteIndexStore index((data / "sync_index.db").string());
    const PairingConfig pairing{"p1", tree.str(), SyncDirection::push, {}, "Laptop"};
    // Each run gets a new provider, while the index outlives the runs. So what the second run
    // knows of the first comes from the index and the server, not from the provider's memory.
    const auto run = [&](RequestLog& log) {
        testkit::EventLog events;
        auto p = provider(log.options());
        SyncEngine(index).run(4, pairing, *p, events.consumer());
        p->close();
        return events;
    };

    RequestLog log;
    const testkit::EventLog first = run(log);
    ASSERT_EQ(first.report().status, SyncStatus::ok) << first.report().toJsonText();
    EXPECT_EQ(first.report().filesTransferred, 5);
    const std::string root = baseUrl_ + prefix_ + "/";
    std::vector<std::string> propfinds;
    for (const std::string& line : log.lines()) {
        if (line.starts_with("PROPFIND "))
            propfinds.push_back(line.substr(std::string("PROPFIND ").size()));
    }
    // The listing before the plan (the root; the metadata folder, whose
    // files are never listed, is not read), then one listing of each folder
    // that received uploads.
    std::sort(propfinds.begin(), propfinds.end());
    // The root appears twice, once before the plan and once after its two uploads. The sub folder
    // appears once, because it did not exist at the first listing. Sorting makes the order of the
    // requests irrelevant.
    EXPECT_EQ(propfinds, (std::vector<std::string>{root, root, root + "sub/"}));

    RequestLog again;
    const testkit::EventLog second = run(again);
    // No operations in the second run means that the recorded tokens match those of the new
    // listing; a mismatch would show up here as work to do.
    EXPECT_TRUE(second.opEvents().empty()) << second.report().toJsonText();
    EXPECT_EQ(again.count("PUT"), 0) << "the layout marker is read, not written again";
    // The single GET is the one that reads the layout marker.
    EXPECT_EQ(again.count("GET"), 1);
}

TEST_F(WebDavIntegrationTest, UploadsCreateParentFoldersOnce) {
    RequestLog log;
    auto p = provider(log.options());
    // The path a/b/c.txt needs the folders a and a/b, hence two MKCOLs.
    upload(*p, "a/b/c.txt", "1");
    EXPECT_EQ(log.count("MKCOL"), 2);
    log.clear();
    upload(*p, "a/b/d.txt", "2");
    upload(*p, "a/e.txt", "3");
    EXPECT_EQ(log.count("MKCOL"), 0) << "a second upload into the same folder sends no MKCOL";

    // Folders that a listing reported are not created again either.
    RequestLog log2;
    auto fresh = provider(log2.options());
    fresh->list({});
    // The listing has already reported a and a/b, so this provider knows them without having
    // created them.
    upload(*fresh, "a/b/f.txt", "4");
    EXPECT_EQ(log2.count("MKCOL"), 0);
    // A folder that exists unknown to the provider: MKCOL answers 405, fine.
    upload(*provider(), "a/b/g.txt", "5");
    // The five files are c, d, f and g in a/b, and e in a.
    EXPECT_EQ(provider()->list({}).size(), 5u);
}

TEST_F(WebDavIntegrationTest, TheRecordedUploadTokenEqualsTheNextListingsToken) {
    auto p = provider();
    // Apache's PUT replies carry no entity tag: the token a run records comes
    // from the folder's listing.
    const auto recorded = [&](const RemoteEntry& uploaded, const std::string& content) {
        // Asks for the token the way a run does after an upload, passing on the size, the MD5 and
        // whatever token the upload itself returned.
        return readBackToken(
            *p,
            UploadedFile{uploaded.relPath, static_cast<std::int64_t>(content.size()),
                         Md5::ofBytes(content.data(), content.size()), uploaded.versionToken},
            {});
    };
    const RemoteEntry first = upload(*p, "doc.txt", "version one");
    // "version one" is 11 bytes long.
    EXPECT_EQ(first.size, 11);
    const auto firstToken = recorded(first, "version one");
    ASSERT_TRUE(firstToken);
    // Apache's entity tags are weak for a second after a change, then strong:
    // both clean to the same token.
    EXPECT_EQ(byPath(p->list({})).at("doc.txt").versionToken, firstToken);
    // Waits past the second in which the tag is weak, so that the next listing sees the strong
    // form.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(byPath(p->list({})).at("doc.txt").versionToken, firstToken);

    const RemoteEntry second = upload(*p, "doc.txt", "version two, longer");
    const auto secondToken = recorded(second, "version two, longer");
    EXPECT_NE(secondToken, firstToken) << "a change of content changes the token";
    EXPECT_EQ(byPath(p->list({})).at("doc.txt").versionToken, secondToken);
    EXPECT_EQ(download(*p, "doc.txt"), "version two, longer");
}

TEST_F(WebDavIntegrationTest, DownloadOfAMissingFileNamesItsStatus) {
    auto p = provider();
    try {
        download(*p, "big/missing.bin");
        FAIL();
    } catch (const WebDavException& e) {
        EXPECT_STREQ(e.what(), "WebDAV GET failed with 404 for big/missing.bin");
        // A 404 is final: another attempt would find the file no less missing.
        EXPECT_FALSE(p->isTransientError(e));
    }
}

TEST_F(WebDavIntegrationTest, CredentialsAreCheckedAndNeverShown) {
    WebDavProvider good(config(prefix_));
    // Passes by not throwing.
    good.testConnection();

    WebDavProvider wrong(WebDavConfig::create(baseUrl_, server_->user, pass_ + "-wrong", prefix_));
    try {
        // The same 401 takes two forms: testConnection turns it into a StateError worded for the
        // user, while list below throws the WebDavException with its status.
        wrong.testConnection();
        FAIL();
    } catch (const StateError& e) {
        EXPECT_STREQ(e.what(), "Bad state: WebDAV rejected these credentials");
    }
    try {
        wrong.list({});
        FAIL();
    } catch (const WebDavException& e) {
        EXPECT_EQ(e.statusCode(), 401);
        EXPECT_STREQ(e.what(), "WebDAV PROPFIND failed with 401 for <root>");
        EXPECT_FALSE(wrong.isTransientError(e));
    }

    // A server URL that is no collection; credentials given inside it too.
    std::string url = baseUrl_ + "no-such-folder/";
    url.insert(url.find("//") + 2, "urluser:" + pass_ + "@");
    WebDavProvider missing(WebDavConfig::create(url, server_->user, pass_, ""));
    try {
        missing.testConnection();
        FAIL();
    } catch (const StateError& e) {
        EXPECT_EQ(std::string(e.what()), "Bad state: No WebDAV collection at " + baseUrl_ +
                                             "no-such-folder (server answered 404)");
        EXPECT_EQ(std::string(e.what()).find(pass_), std::string::npos);
        EXPECT_EQ(std::string(e.what()).find("urluser"), std::string::npos);
    }
}

TEST_F(WebDavIntegrationTest, EightConcurrentUploadsIntoOneNewFolder) {
    RequestLog log;
    auto p = provider(log.options());
    constexpr int kUploads = 8;
    std::vector<std::string> contents;
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < kUploads; ++i) {
        // Size and seed differ for each file, so content stored under the wrong name would show in
        // the comparison after the download.
        contents.push_back(testkit::randomContent(256 * 1024 + static_cast<std::size_t>(i),
                                                  static_cast<unsigned>(i)));
        files.push_back(dir_ / ("c" + std::to_string(i)));
        testkit::writeFile(files.back(), contents.back());
    }
    // Holds all eight threads until the last one is ready, so that the uploads really compete to
    // create the new folders.
    std::barrier start(kUploads);
    std::vector<RemoteEntry> results(kUploads);
    std::vector<std::string> errors(kUploads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kUploads; ++i) {
        threads.emplace_back([&, i] {
            HashingFileSource source(testkit::openForRead(files[i]),
                                     "new/deeper/f" + std::to_string(i) + ".bin",
                                     static_cast<std::int64_t>(contents[i].size()));
            start.arrive_and_wait();
            // An exception leaving a thread's function would end the whole process, so its text is
            // kept and checked after the join. Each thread writes only to its own slots, which
            // therefore need no lock.
            try {
                results[i] = p->upload(source, {});
            } catch (const std::exception& e) {
                errors[i] = e.what();
            }
        });
    }
    for (auto& t : threads)
        t.join();
    for (int i = 0; i < kUploads; ++i)
        EXPECT_EQ(errors[i], "") << i;
    EXPECT_EQ(log.count("MKCOL"), 2) << "one MKCOL for new, one for new/deeper";
    EXPECT_EQ(log.count("PUT"), kUploads);

    const auto listed = byPath(p->list({}));
    ASSERT_EQ(listed.size(), static_cast<std::size_t>(kUploads));
    for (int i = 0; i < kUploads; ++i) {
        const std::string path = "new/deeper/f" + std::to_string(i) + ".bin";
        // No MD5 is given here; the path, the size and the token returned by the upload are all
        // that the read-back gets.
        const UploadedFile sent{path, static_cast<std::int64_t>(contents[i].size()), std::nullopt,
                                results[i].versionToken};
        EXPECT_EQ(listed.at(path).versionToken, readBackToken(*p, sent, {})) << path;
        EXPECT_EQ(download(*p, path), contents[i]) << path;
    }
}

TEST_F(WebDavIntegrationTest, AMissingRemoteRootFailsTheListingAndRefusesUploads) {
    // Neither "not" nor "there" exists below the test's folder, so the root's own parent is
    // missing too.
    WebDavProvider p(config(prefix_ + "/not/there"));
    // As after the remote folder was renamed: read as empty, every synced
    // file would read as deleted remotely.
    try {
        p.list({});
        FAIL() << "a missing root must not list as empty";
    } catch (const RemoteRootMissingError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "PathNotFoundError: Remote folder does not exist, path = '" +
                      p.paths().rootPath() + "'");
        EXPECT_NE(std::string(e.what()).find(prefix_ + "/not/there"), std::string::npos);
    }
    testkit::writeFile(dir_ / "f", "x");
    // The file needs the folder a, whose parent is the missing root, so the MKCOL is answered with
    // 409. An upload must not create the root by itself.
    HashingFileSource nested(testkit::openForRead((dir_ / "f")), "a/f.txt", 1);
    try {
        p.upload(nested, {});
        FAIL();
    } catch (const WebDavException& e) {
        EXPECT_STREQ(e.what(), "WebDAV MKCOL failed with 409 for a");
        EXPECT_FALSE(p.isTransientError(e));
    }
    // This file lies directly in the root, so there is no folder to create and the PUT itself
    // meets the 409.
    HashingFileSource top(testkit::openForRead((dir_ / "f")), "f.txt", 1);
    try {
        p.upload(top, {});
        FAIL();
    } catch (const WebDavException& e) {
        EXPECT_STREQ(e.what(), "WebDAV PUT failed with 409 for f.txt");
    }
}

TEST_F(WebDavIntegrationTest, TheLayoutMarkerCreatesAMissingRootAndItsMissingFolders) {
    // Asked for before the listing only where a missing root may be made
    // (a push, a two-way run that has never synced).
    const std::string root = prefix_ + "/new folder/deeper";
    RequestLog log;
    WebDavProvider p(config(root), log.options());
    p.ensureLayoutVersion(remote_layout::kLayoutVersion, {});
    // One attempt at the marker's folder, three for the prefix folders (the test's folder, "new
    // folder" and "deeper") and one repeat make five.
    EXPECT_EQ(log.count("MKCOL"), 5) << "the marker's folder, then each prefix folder from the "
                                        "top (the existing one answers 405), then the marker's "
                                        "folder again";
    EXPECT_EQ(log.count("PUT"), 1);
    // The marker is stored by now, yet the listing is empty, because the metadata folder is left
    // out of it.
    EXPECT_TRUE(p.list({}).empty());
    EXPECT_EQ(download(p, std::string(remote_layout::kFormatFile)), "1\n");
    upload(p, "a/b.txt", "b");
    EXPECT_EQ(byPath(p.list({})).count("a/b.txt"), 1u);
    // raw() takes an encoded path, so the blank is written as %20; the provider was given the
    // plain name and must have encoded it to the same folder.
    EXPECT_EQ(server_->raw("MKCOL", prefix_ + "/new%20folder/deeper/").status, 405)
        << "the root is a collection on the server";

    // A root that holds the marker costs the one GET that reads it.
    RequestLog again;
    WebDavProvider existing(config(root), again.options());
    existing.ensureLayoutVersion(remote_layout::kLayoutVersion, {});
    EXPECT_EQ(again.count("MKCOL"), 0);
    EXPECT_EQ(again.count("PUT"), 0);
    EXPECT_EQ(again.count("GET"), 1);
    // The one entry is a/b.txt, uploaded by the first provider.
    EXPECT_EQ(byPath(existing.list({})).size(), 1u);
}

TEST_F(WebDavIntegrationTest, ACancelledUploadLeavesTheStoredFileAlone) {
    auto p = provider();
    upload(*p, "keep.bin", "old content");
    const std::string big = testkit::randomContent(64 << 20, 3);
    testkit::writeFile(dir_ / "big", big);
    std::stop_source stop;
    // The callback asks for the stop once n reaches 4 MiB (4,194,304 bytes) of a 64 MiB file, so
    // the cancellation falls in the middle of the transfer.
    HashingFileSource source(testkit::openForRead((dir_ / "big")), "keep.bin",
                             static_cast<std::int64_t>(big.size()), [&](std::int64_t n) {
                                 if (n >= (4 << 20))
                                     stop.request_stop();
                             });
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_THROW(p->upload(source, stop.get_token()), CancelledError);
    // The time limit shows that the upload ends soon after the request to stop.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
    // The source was not read to its end, so it has no MD5 to give; a hash of part of the file
    // must not pass for that of the whole.
    EXPECT_FALSE(source.md5());
    // The file had been uploaded before under the same name, so this shows that the partial PUT
    // did not replace it.
    EXPECT_EQ(download(*p, "keep.bin"), "old content");
}

}  // namespace
}  // namespace wendlemark
