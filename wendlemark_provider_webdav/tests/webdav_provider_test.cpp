// The provider against canned server replies: behaviour that a well-behaved
// Apache never shows (hrefs outside the root, entity tags on PUT, refused
// MKCOLs, dropped connections). The same operations against a real Apache
// are in webdav_integration_test.cpp.
#include "webdav/webdav_provider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "diff/remote_listing_check.h"
#include "engine.h"
#include "http/http_request.h"
#include "index/sqlite_index_store.h"
#include "provider/upload_token.h"
#include "testkit/loopback_server.h"
#include "testkit/run_harness.h"
#include "testkit/testkit.h"
#include "util/errors.h"
#include "webdav/webdav_exception.h"

namespace wendlemark {
namespace {

using testing::LoopbackServer;
using testing::ReceivedRequest;

constexpr const char* kMd5OfNothing = "d41d8cd98f00b204e9800998ecf8427e";

struct Res {
    Res(std::string h, bool c = false, std::string e = {})
        : href(std::move(h)), collection(c), extra(std::move(e)) {}
    std::string href;
    bool collection;
    std::string extra;  // further properties, as XML
};

std::string multistatus(const std::vector<Res>& resources) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><D:multistatus xmlns:D=\"DAV:\">";
    for (const auto& r : resources) {
        xml += "<D:response><D:href>" + r.href + "</D:href><D:propstat><D:prop><D:resourcetype>";
        if (r.collection)
            xml += "<D:collection/>";
        xml += "</D:resourcetype>" + r.extra +
               "</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>";
    }
    return xml + "</D:multistatus>";
}

std::string reply207(const std::string& body,
                     const std::string& contentType = "text/xml; charset=\"utf-8\"") {
    return LoopbackServer::reply(207, body, {{"Content-Type", contentType}});
}

// Answers "METHOD target" from a table; anything else gets 404.
class CannedServer {
public:
    CannedServer()
        : server_([this](const ReceivedRequest& r) {
              std::lock_guard lock(mutex_);
              const auto it = routes_.find(r.method + " " + r.target);
              return it == routes_.end() ? LoopbackServer::reply(404, "") : it->second;
          }) {}

    void on(const std::string& methodAndTarget, std::string reply) {
        std::lock_guard lock(mutex_);
        routes_[methodAndTarget] = std::move(reply);
    }
    std::string url(const std::string& path) const { return server_.url(path); }
    std::vector<std::string> requestLines() const {
        std::vector<std::string> out;
        for (const auto& r : server_.requests())
            out.push_back(r.method + " " + r.target);
        return out;
    }
    std::vector<ReceivedRequest> requests() const { return server_.requests(); }

private:
    std::mutex mutex_;
    std::map<std::string, std::string> routes_;
    LoopbackServer server_;
};

WebDavProvider providerFor(const CannedServer& server, const std::string& prefix = "root") {
    return WebDavProvider(WebDavConfig::create(server.url("/dav/"), "alice", "s3cret pw", prefix));
}

std::vector<std::string> sortedPaths(const std::vector<RemoteEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(e.relPath);
    std::sort(out.begin(), out.end());
    return out;
}

TEST(WebDavProviderTest, ListingWalksFoldersAndIgnoresWhatLiesOutsideTheRoot) {
    CannedServer server;
    server.on(
        "PROPFIND /dav/root/",
        reply207(
            multistatus({
                {"/dav/root/", true},
                {"/dav/root/a.txt", false,
                 "<D:getcontentlength>5</D:getcontentlength><D:getetag>\"t-a\"</D:getetag>"
                 "<D:getlastmodified>Sun, 06 Nov 1994 08:49:37 GMT</D:getlastmodified>"},
                {"/dav/root/%C3%BC%20x.txt", false, "<D:getcontentlength>1</D:getcontentlength>"},
                {"http://127.0.0.1/dav/root/sub/", true},
                {"/dav/root/.wendlemark/", true},
                {"/dav/other/x.txt", false},
                {"/DAV/root/y.txt", false},
                {"/dav/Root/w.txt", false},
            }),
            // No charset: the reply is UTF-8, not ISO-8859-1.
            "text/xml"));
    server.on("PROPFIND /dav/root/sub/",
              reply207(multistatus({
                  {"/dav/root/sub/", true},
                  {"/dav/root/sub/b.txt", false, "<D:getcontentlength>7</D:getcontentlength>"},
                  // A server that reports the root again, and a file twice.
                  {"/dav/root/", true},
                  {"/dav/root/sub/b.txt", false},
              })));
    server.on("PROPFIND /dav/root/.wendlemark/",
              reply207(multistatus({{"/dav/root/.wendlemark/", true},
                                    {"/dav/root/.wendlemark/format", false},
                                    {"/dav/root/.wendlemark/deeper/", true}})));

    WebDavProvider provider = providerFor(server);
    const auto entries = provider.list({});
    EXPECT_EQ(sortedPaths(entries),
              (std::vector<std::string>{"a.txt", "sub/b.txt", "\xC3\xBC x.txt"}));
    for (const auto& e : entries) {
        EXPECT_FALSE(e.checksum);
        if (e.relPath == "a.txt") {
            EXPECT_EQ(e.size, 5);
            EXPECT_EQ(e.versionToken, "t-a");
            EXPECT_EQ(e.modifiedMs, 784111777000);
        } else if (e.relPath == "sub/b.txt") {
            EXPECT_EQ(e.size, 7);
            EXPECT_EQ(e.versionToken, "7:0");
            EXPECT_FALSE(e.modifiedMs);
        }
    }
    // One PROPFIND per folder, each once, collection URLs ending in "/";
    // the subfolders are read at once, in no fixed order. The metadata
    // folder, none of whose files is listed, is not read.
    std::vector<std::string> lines = server.requestLines();
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"PROPFIND /dav/root/", "PROPFIND /dav/root/sub/"}));
    EXPECT_EQ(server.requestLines().at(0), "PROPFIND /dav/root/");
    const ReceivedRequest first = server.requests().at(0);
    EXPECT_EQ(first.header("depth"), "1");
    EXPECT_EQ(first.header("authorization"), basicAuthorization("alice", "s3cret pw"));
    EXPECT_EQ(first.header("content-type"), "application/xml; charset=utf-8");
    EXPECT_EQ(first.body,
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><D:propfind xmlns:D=\"DAV:\"><D:prop>"
              "<D:resourcetype/><D:getcontentlength/><D:getlastmodified/><D:getetag/></D:prop>"
              "</D:propfind>");

    // The folders seen by the listing are never created again.
    testkit::TempDir dir;
    testkit::writeFile(dir / "f", "x");
    server.on("PUT /dav/root/sub/new.txt", LoopbackServer::reply(201, "", {{"ETag", "\"n\""}}));
    HashingFileSource source(testkit::openForRead((dir / "f")), "sub/new.txt", 1);
    provider.upload(source, {});
    EXPECT_EQ(server.requestLines().back(), "PUT /dav/root/sub/new.txt");
    EXPECT_EQ(server.requestLines().size(), 3u);
}

TEST(WebDavProviderTest, MoreFoldersThanAreReadAtOnceAllListOnceEach) {
    CannedServer server;
    std::vector<Res> top{{"/dav/root/", true}};
    std::vector<std::string> expectedFiles;
    for (int i = 0; i < 30; ++i) {
        const std::string folder = "/dav/root/d" + std::to_string(i) + "/";
        top.push_back({folder, true});
        server.on("PROPFIND " + folder,
                  reply207(multistatus(
                      {{folder, true},
                       {folder + "f.txt", false, "<D:getcontentlength>1</D:getcontentlength>"}})));
        expectedFiles.push_back("d" + std::to_string(i) + "/f.txt");
    }
    server.on("PROPFIND /dav/root/", reply207(multistatus(top)));
    WebDavProvider provider = providerFor(server);
    std::vector<std::string> listed;
    for (const RemoteEntry& e : provider.list({}))
        listed.push_back(e.relPath);
    std::sort(listed.begin(), listed.end());
    std::sort(expectedFiles.begin(), expectedFiles.end());
    EXPECT_EQ(listed, expectedFiles);
    EXPECT_EQ(server.requestLines().size(), 31u);
}

TEST(WebDavProviderTest, NamesThatBreakTheRelativePathRuleReachTheListingCheck) {
    CannedServer server;
    server.on("PROPFIND /dav/root/", reply207(multistatus({
                                         {"/dav/root/", true},
                                         {"/dav/root/ok.txt", false},
                                         {"/dav/root/../z.txt", false},
                                         {"/dav/root/%2e%2e/z2.txt", false},
                                         {"/dav/root/a%00b", false},
                                     })));
    WebDavProvider provider = providerFor(server);
    const auto entries = provider.list({});
    EXPECT_EQ(sortedPaths(entries),
              (std::vector<std::string>{"../z.txt", "../z2.txt", "a" + std::string(1, '\0') + "b",
                                        "ok.txt"}));
    try {
        checkRemoteListing(entries);
        FAIL() << "the run must refuse this listing";
    } catch (const StateError& e) {
        EXPECT_NE(std::string(e.what()).find("refusing to sync: ../z.txt, ../z2.txt"),
                  std::string::npos)
            << e.what();
    }

    // A folder that climbs out is refused before the walk enters it.
    server.on("PROPFIND /dav/root/",
              reply207(multistatus({{"/dav/root/", true}, {"/dav/root/sub/../../", true}})));
    try {
        provider.list({});
        FAIL() << "expected a refusal";
    } catch (const StateError& e) {
        EXPECT_STREQ(
            e.what(),
            "Bad state: Remote listing contains unsafe paths, refusing to sync: sub/../..");
    }
    EXPECT_EQ(server.requestLines().size(), 2u) << "never requested";
}

TEST(WebDavProviderTest, AFolderThatListsItselfAsItsChildEndsTheWalkAtTheDepthLimit) {
    std::atomic<int> propfinds{0};
    // Every collection reports a child "a" below itself, without end.
    LoopbackServer server([&](const ReceivedRequest& r) {
        ++propfinds;
        return reply207(multistatus({{r.target, true}, {r.target + "a/", true}}));
    });
    WebDavProvider provider(WebDavConfig::create(server.url("/dav/"), "alice", "pw", "root"));
    try {
        provider.list({});
        FAIL() << "expected a refusal";
    } catch (const StateError& e) {
        EXPECT_NE(std::string(e.what()).find(
                      "Remote listing contains unsafe paths, refusing to sync: a/a/a/"),
                  std::string::npos);
    }
    EXPECT_LE(propfinds.load(), 258) << "one request per level, no further";
}

TEST(WebDavProviderTest, ListingFailures) {
    CannedServer server;
    // A missing root is told apart, for the run to judge; it never reads as
    // an empty listing.
    WebDavProvider provider = providerFor(server);
    try {
        provider.list({});
        FAIL();
    } catch (const RemoteRootMissingError& e) {
        EXPECT_STREQ(e.what(),
                     "PathNotFoundError: Remote folder does not exist, path = '/dav/root'");
    }

    server.on("PROPFIND /dav/root/", LoopbackServer::reply(500, "oops"));
    try {
        provider.list({});
        FAIL();
    } catch (const WebDavException& e) {
        EXPECT_STREQ(e.what(), "WebDAV PROPFIND failed with 500 for <root>");
        EXPECT_TRUE(provider.isTransientError(e));
    }

    server.on("PROPFIND /dav/root/",
              reply207(multistatus({{"/dav/root/", true}, {"/dav/root/d/", true}})));
    for (const int status : {403, 404}) {
        // A folder that cannot be listed, missing ones included, fails the
        // listing: read as empty, its files would read as deleted.
        server.on("PROPFIND /dav/root/d/", LoopbackServer::reply(status, ""));
        try {
            provider.list({});
            FAIL();
        } catch (const WebDavException& e) {
            EXPECT_EQ(std::string(e.what()),
                      "WebDAV PROPFIND failed with " + std::to_string(status) + " for d");
            EXPECT_FALSE(provider.isTransientError(e));
        }
    }

    server.on("PROPFIND /dav/root/", reply207("<D:multistatus xmlns:D=\"DAV:\"><D:response>"));
    EXPECT_THROW(provider.list({}), FormatError);
}

// A folder's reply of `count` files f0, f1, ... named below `base`, with
// `insert` placed into the href of file number `at`, and its own entry first.
std::string folderReply(const std::string& base, int count, int at = -1,
                        const std::string& insert = {}) {
    std::vector<Res> resources{{base, true}};
    for (int i = 0; i < count; ++i) {
        resources.push_back({base + "f" + std::to_string(i) + (i == at ? insert : "") + ".txt",
                             false, "<D:getcontentlength>1</D:getcontentlength>"});
    }
    return multistatus(resources);
}

// The same text with another charset in its XML declaration.
std::string declaring(std::string xml, const std::string& charset) {
    const std::string utf8 = "encoding=\"utf-8\"";
    xml.replace(xml.find(utf8), utf8.size(), "encoding=\"" + charset + "\"");
    return xml;
}

// ASCII text as UTF-16LE with a byte-order mark and without its declaration,
// every "@" written as a high surrogate without its partner.
std::string asUtf16WithLoneSurrogate(const std::string& xml) {
    std::string out = "\xFF\xFE";
    for (const char c : xml.substr(xml.find("?>") + 2)) {
        if (c == '@')
            out += std::string("\x00\xD8", 2);
        else
            out += std::string{c, '\0'};
    }
    return out;
}

std::string failureOf(WebDavProvider& provider) {
    try {
        const auto entries = provider.list({});
        return "listed " + std::to_string(entries.size()) + " files";
    } catch (const std::exception& e) {
        return e.what();
    }
}

TEST(WebDavProviderTest, AReplyThatIsNotWholeFailsTheListingNamingTheFolder) {
    struct Case {
        std::string name;
        std::string body;
        std::string contentType;
    };
    const std::string sub = "/dav/root/sub/";
    const std::vector<Case> cases = {
        {"Shift_JIS declared, invalid bytes after 800 of 1000 files",
         declaring(folderReply(sub, 1000, 800, "\x81\x20"), "Shift_JIS"), "text/xml"},
        {"EUC-JP named by the reply, invalid bytes after 800",
         folderReply(sub, 1000, 800, "\x8e\xff"), "text/xml; charset=EUC-JP"},
        {"windows-1252 named by the reply over a utf-8 declaration",
         folderReply(sub, 1000, 800, "\x81"), "text/xml; charset=\"windows-1252\""},
        {"UTF-16 with a lone surrogate after 800",
         asUtf16WithLoneSurrogate(folderReply(sub, 1000, 800, "@")), "application/xml"},
        {"a body that ends before its root element closes",
         folderReply(sub, 1000).substr(0, folderReply(sub, 1000).find("/f800.txt")), "text/xml"},
        {"an empty body", "", "text/xml"},
    };
    for (const Case& c : cases) {
        CannedServer server;
        server.on("PROPFIND /dav/root/",
                  reply207(multistatus({{"/dav/root/", true}, {"/dav/root/a.txt"}, {sub, true}})));
        server.on("PROPFIND " + sub, reply207(c.body, c.contentType));
        WebDavProvider provider = providerFor(server);
        const std::string failure = failureOf(provider);
        EXPECT_EQ(failure.rfind("FormatException: WebDAV PROPFIND of 'sub': Malformed XML", 0), 0u)
            << c.name << ": " << failure;
    }

    // The root's reply alike.
    CannedServer server;
    server.on("PROPFIND /dav/root/",
              reply207(folderReply("/dav/root/", 1000, 800, "\x81"), "text/xml; charset=cp1252"));
    WebDavProvider provider = providerFor(server);
    EXPECT_EQ(failureOf(provider).rfind("FormatException: WebDAV PROPFIND of <root>: Malformed", 0),
              0u)
        << failureOf(provider);
}

TEST(WebDavProviderTest, AReplyWithoutTheFolderItselfFailsTheListing) {
    const auto listingOf = [](const std::string& rootReply, const std::string& subReply) {
        CannedServer server;
        server.on("PROPFIND /dav/root/", reply207(rootReply));
        server.on("PROPFIND /dav/root/%C3%BC%20x/", reply207(subReply));
        WebDavProvider provider = providerFor(server);
        return failureOf(provider);
    };
    const std::string sub =
        multistatus({{"/dav/root/%C3%BC%20x/", true}, {"/dav/root/%C3%BC%20x/f"}});
    // A server that answers with another base path: nothing lies below the
    // folder, not even the folder.
    EXPECT_EQ(listingOf(multistatus({{"/other/root/", true}, {"/other/root/a.txt"}}), sub),
              "FormatException: WebDAV PROPFIND of <root> did not list the folder itself");
    EXPECT_EQ(listingOf(multistatus({}), sub),
              "FormatException: WebDAV PROPFIND of <root> did not list the folder itself");
    const std::string root =
        multistatus({{"/dav/root/", true}, {"/dav/root/a.txt"}, {"/dav/root/%C3%BC%20x/", true}});
    EXPECT_EQ(listingOf(root, multistatus({{"/dav/root/%C3%BC%20x/f"}, {"/dav/root/", true}})),
              "FormatException: WebDAV PROPFIND of '\xC3\xBC x' did not list the folder itself")
        << "the parent's entry is not the folder's";

    // The folder's own href as servers write it: with or without the final
    // "/", escapes in either case or none, an absolute URL.
    for (const char* self :
         {"/dav/root/%C3%BC%20x", "/dav/root/%c3%bc%20x/", "/dav/root/\xC3\xBC x/",
          "http://127.0.0.1:1/dav/root/%C3%BC%20x/", "/dav/root//%C3%BC%20x//"}) {
        EXPECT_EQ(listingOf(root, multistatus({{self, true}, {"/dav/root/%C3%BC%20x/f"}})),
                  "listed 2 files")
            << self;
    }
    for (const char* self : {"/dav/root", "/dav/root/", "http://h/dav/root"}) {
        EXPECT_EQ(listingOf(multistatus({{self, true}, {"/dav/root/a.txt"}}), ""), "listed 1 files")
            << self;
    }
}

TEST(WebDavProviderTest, AResourceTheServerWouldNotDescribeFailsTheListing) {
    CannedServer server;
    // A folder the account may not read, listed without its type: taken for
    // an empty file, every file in it would read as deleted remotely.
    server.on("PROPFIND /dav/root/",
              reply207("<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\">"
                       "<D:response><D:href>/dav/root/</D:href><D:propstat><D:prop>"
                       "<D:resourcetype><D:collection/></D:resourcetype></D:prop>"
                       "<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>"
                       "<D:response><D:href>/dav/root/a.txt</D:href><D:propstat><D:prop>"
                       "<D:resourcetype/></D:prop><D:status>HTTP/1.1 200 OK</D:status>"
                       "</D:propstat></D:response>"
                       "<D:response><D:href>/dav/root/private/</D:href>"
                       "<D:status>HTTP/1.1 403 Forbidden</D:status></D:response>"
                       "</D:multistatus>"));
    WebDavProvider provider = providerFor(server);
    EXPECT_EQ(failureOf(provider),
              "FormatException: WebDAV PROPFIND of <root>: the server answered 403 for "
              "'private' instead of its properties");
}

TEST(WebDavProviderTest, OneReplyIsBoundedInBytesAndInEntries) {
    CannedServer server;
    const auto providerWith = [&](std::int64_t bytes, std::size_t entries) {
        return WebDavProvider(WebDavConfig::create(server.url("/dav/"), "u", "p", "root"), {},
                              WebDavListingLimits{bytes, entries});
    };
    const std::string root = folderReply("/dav/root/", 99);  // 100 responses
    server.on("PROPFIND /dav/root/", reply207(root));
    const auto size = static_cast<std::int64_t>(root.size());
    {
        WebDavProvider atTheLimits = providerWith(size, 100);
        EXPECT_EQ(failureOf(atTheLimits), "listed 99 files");
    }
    {
        WebDavProvider oneByteLess = providerWith(size - 1, 100);
        EXPECT_EQ(failureOf(oneByteLess),
                  "FormatException: WebDAV PROPFIND of <root>: the reply is longer than " +
                      std::to_string(size - 1) + " bytes");
    }
    {
        WebDavProvider oneEntryLess = providerWith(size, 99);
        EXPECT_EQ(failureOf(oneEntryLess),
                  "FormatException: WebDAV PROPFIND of <root>: The multistatus reply lists more "
                  "than 99 resources");
    }

    // A reply that does not end: it announces far more than it sends, and
    // fails at the cap, at once and without a second request.
    const std::string endless = folderReply("/dav/root/", 100000);
    LoopbackServer stream([&](const ReceivedRequest&) {
        return "HTTP/1.1 207 Multi-Status\r\nContent-Type: text/xml\r\nContent-Length: "
               "1099511627776\r\n\r\n" +
               endless;
    });
    WebDavProvider bounded(WebDavConfig::create(stream.url("/dav/"), "u", "p", "root"), {},
                           WebDavListingLimits{1 << 20, 2'000'000});
    EXPECT_EQ(failureOf(bounded),
              "FormatException: WebDAV PROPFIND of <root>: the reply is longer than 1048576 bytes");
    EXPECT_EQ(stream.requests().size(), 1u);
}

TEST(WebDavProviderTest, UploadCreatesEachFolderOnceAndTakesTheReplysEntityTag) {
    CannedServer server;
    server.on("MKCOL /dav/root/a/", LoopbackServer::reply(201, ""));
    // 405: exists already, which is as good.
    server.on("MKCOL /dav/root/a/b/", LoopbackServer::reply(405, ""));
    server.on("PUT /dav/root/a/b/c.txt", LoopbackServer::reply(201, "", {{"ETag", "W/\"v1\""}}));
    server.on("PUT /dav/root/a/b/d.txt", LoopbackServer::reply(204, "", {{"ETag", "\"v2\""}}));
    WebDavProvider provider = providerFor(server);

    testkit::TempDir dir;
    testkit::writeFile(dir / "c.txt", "hello world");
    testkit::writeFile(dir / "empty", "");
    std::vector<std::int64_t> progress;
    HashingFileSource c(testkit::openForRead((dir / "c.txt")), "a/b/c.txt", 11,
                        [&](std::int64_t n) { progress.push_back(n); });
    const RemoteEntry ce = provider.upload(c, {});
    EXPECT_EQ(ce.relPath, "a/b/c.txt");
    EXPECT_EQ(ce.size, 11);
    EXPECT_EQ(ce.versionToken, "v1");
    EXPECT_FALSE(ce.checksum);
    EXPECT_EQ(c.md5(), "5eb63bbbe01eeed093cb22bb8f5acdc3");
    EXPECT_EQ(progress.back(), 11);

    HashingFileSource d(testkit::openForRead((dir / "empty")), "a/b/d.txt", 0);
    const RemoteEntry de = provider.upload(d, {});
    EXPECT_EQ(de.versionToken, "v2");
    EXPECT_EQ(d.md5(), kMd5OfNothing) << "an empty file is never read, yet its hash is known";

    EXPECT_EQ(server.requestLines(),
              (std::vector<std::string>{"MKCOL /dav/root/a/", "MKCOL /dav/root/a/b/",
                                        "PUT /dav/root/a/b/c.txt", "PUT /dav/root/a/b/d.txt"}));
    const auto requests = server.requests();
    EXPECT_EQ(requests[2].body, "hello world");
    EXPECT_EQ(requests[2].header("content-length"), "11");
    EXPECT_EQ(requests[2].header("content-type"), "application/octet-stream");
    EXPECT_EQ(requests[2].header("transfer-encoding"), "");
    EXPECT_EQ(requests[3].header("content-length"), "0");
    for (const auto& r : requests) {
        EXPECT_EQ(r.header("authorization"), "Basic YWxpY2U6czNjcmV0IHB3") << r.method;
    }
}

TEST(WebDavProviderTest, UploadWithoutEntityTagAsksNothingMoreAndItsFolderListingGivesTheToken) {
    CannedServer server;
    server.on("PUT /dav/root/f.txt", LoopbackServer::reply(201, ""));
    WebDavProvider provider = providerFor(server);
    EXPECT_FALSE(provider.uploadReturnsListedToken());
    testkit::TempDir dir;
    testkit::writeFile(dir / "f", "abc");
    HashingFileSource source(testkit::openForRead((dir / "f")), "f.txt", 3);
    const RemoteEntry e = provider.upload(source, {});
    EXPECT_FALSE(e.versionToken);
    EXPECT_EQ(server.requestLines(), (std::vector<std::string>{"PUT /dav/root/f.txt"}));

    // The token a recorded upload keeps is the one its folder's listing gives.
    const std::string listing =
        multistatus({{"/dav/root/", true},
                     {"/dav/root/f.txt", false,
                      "<D:getcontentlength>3</D:getcontentlength>"
                      "<D:getlastmodified>2024-01-02T03:04:05Z</D:getlastmodified>"},
                     {"/dav/root/sub/", true}});
    server.on("PROPFIND /dav/root/", reply207(listing));
    const std::vector<RemoteEntry> inFolder = provider.listFolder("", {});
    ASSERT_EQ(inFolder.size(), 1u);
    EXPECT_EQ(inFolder[0].relPath, "f.txt");
    EXPECT_EQ(inFolder[0].versionToken, "3:1704164645000");
    EXPECT_EQ(server.requests().back().header("depth"), "1");
    EXPECT_EQ(readBackToken(provider, UploadedFile{"f.txt", 3, source.md5(), e.versionToken}, {}),
              "3:1704164645000");
    // A folder that is not there has no files.
    server.on("PROPFIND /dav/root/gone/", LoopbackServer::reply(404, ""));
    EXPECT_TRUE(provider.listFolder("gone", {}).empty());

    server.on("PUT /dav/root/f.txt", LoopbackServer::reply(507, ""));
    try {
        provider.upload(source, {});
        FAIL();
    } catch (const WebDavException& ex) {
        EXPECT_STREQ(ex.what(), "WebDAV PUT failed with 507 for f.txt");
        EXPECT_FALSE(provider.isTransientError(ex));
    }
}

TEST(WebDavProviderTest, AFailedMkcolIsTriedAgainByTheNextUpload) {
    CannedServer server;
    server.on("MKCOL /dav/root/a/", LoopbackServer::reply(409, ""));
    WebDavProvider provider = providerFor(server);
    testkit::TempDir dir;
    testkit::writeFile(dir / "f", "x");
    HashingFileSource source(testkit::openForRead((dir / "f")), "a/f.txt", 1);
    try {
        provider.upload(source, {});
        FAIL();
    } catch (const WebDavException& e) {
        EXPECT_STREQ(e.what(), "WebDAV MKCOL failed with 409 for a");
        EXPECT_FALSE(provider.isTransientError(e));
    }
    server.on("MKCOL /dav/root/a/", LoopbackServer::reply(201, ""));
    server.on("PUT /dav/root/a/f.txt", LoopbackServer::reply(201, "", {{"ETag", "\"e\""}}));
    EXPECT_EQ(provider.upload(source, {}).versionToken, "e");
    EXPECT_EQ(server.requestLines(),
              (std::vector<std::string>{"MKCOL /dav/root/a/", "MKCOL /dav/root/a/",
                                        "PUT /dav/root/a/f.txt"}));
}

TEST(WebDavProviderTest, LayoutMarkerDownloadAndDelete) {
    CannedServer server;
    server.on("MKCOL /dav/root/.wendlemark/", LoopbackServer::reply(201, ""));
    server.on("PUT /dav/root/.wendlemark/format", LoopbackServer::reply(201, ""));
    server.on("GET /dav/root/f%20x.bin", LoopbackServer::reply(200, "content"));
    server.on("GET /dav/root/missing", LoopbackServer::reply(404, "<html>not here</html>"));
    server.on("DELETE /dav/root/f%20x.bin", LoopbackServer::reply(204, ""));
    server.on("DELETE /dav/root/locked", LoopbackServer::reply(423, ""));
    WebDavProvider provider = providerFor(server);

    // No marker yet: it is read, then its folder made and the marker written.
    // One that holds another content is written over, its folder known by
    // then; one as it should be is only read.
    provider.ensureLayoutVersion(1, {});
    server.on("GET /dav/root/.wendlemark/format", LoopbackServer::reply(200, "2\n"));
    provider.ensureLayoutVersion(1, {});
    server.on("GET /dav/root/.wendlemark/format", LoopbackServer::reply(200, "1\n"));
    provider.ensureLayoutVersion(1, {});
    EXPECT_EQ(server.requestLines(),
              (std::vector<std::string>{
                  "GET /dav/root/.wendlemark/format", "MKCOL /dav/root/.wendlemark/",
                  "PUT /dav/root/.wendlemark/format", "GET /dav/root/.wendlemark/format",
                  "PUT /dav/root/.wendlemark/format", "GET /dav/root/.wendlemark/format"}));
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests[2].body, "1\n");
    EXPECT_EQ(requests[2].header("content-length"), "2");
    server.on("GET /dav/root/.wendlemark/format", LoopbackServer::reply(404, ""));

    std::string got;
    provider.openDownload("f x.bin", [&](const char* d, std::size_t n) { got.append(d, n); }, {});
    EXPECT_EQ(got, "content");
    got.clear();
    try {
        provider.openDownload("missing", [&](const char* d, std::size_t n) { got.append(d, n); },
                              {});
        FAIL();
    } catch (const WebDavException& e) {
        EXPECT_STREQ(e.what(), "WebDAV GET failed with 404 for missing");
    }
    EXPECT_EQ(got, "") << "an error page never reaches the file";

    provider.deleteFile("f x.bin", {});
    provider.deleteFile("already/gone", {});  // 404 counts as deleted
    try {
        provider.deleteFile("locked", {});
        FAIL();
    } catch (const WebDavException& e) {
        EXPECT_STREQ(e.what(), "WebDAV DELETE failed with 423 for locked");
        EXPECT_TRUE(provider.isTransientError(e));
    }

    server.on("PUT /dav/root/.wendlemark/format", LoopbackServer::reply(403, ""));
    try {
        provider.ensureLayoutVersion(1, {});
        FAIL();
    } catch (const WebDavException& e) {
        EXPECT_STREQ(e.what(), "WebDAV PUT failed with 403 for format marker");
    }
}

TEST(WebDavProviderTest, ConnectionTestTexts) {
    struct Case {
        int status;
        std::string text;  // "" for success
    };
    const Case cases[] = {
        {207, ""},
        {401, "Bad state: WebDAV rejected these credentials"},
        {403, "Bad state: WebDAV rejected these credentials"},
        {404, "Bad state: No WebDAV collection at {URL} (server answered 404)"},
        {500, "Bad state: No WebDAV collection at {URL} (server answered 500)"},
    };
    for (const auto& c : cases) {
        CannedServer server;
        server.on("PROPFIND /dav/", c.status == 207 ? reply207(multistatus({{"/dav/", true}}))
                                                    : LoopbackServer::reply(c.status, ""));
        // Credentials written into the URL never show.
        std::string url = server.url("/dav");
        url.insert(url.find("//") + 2, "urluser:urlpass@");
        WebDavProvider provider(WebDavConfig::create(url, "alice", "pw", "prefix/not/looked/at"));
        std::string text;
        try {
            provider.testConnection();
        } catch (const StateError& e) {
            text = e.what();
        }
        std::string expected = c.text;
        if (const auto at = expected.find("{URL}"); at != std::string::npos) {
            expected.replace(at, 5, server.url("/dav"));  // no trailing "/"
        }
        EXPECT_EQ(text, expected) << c.status;
        EXPECT_EQ(server.requestLines(), std::vector<std::string>{"PROPFIND /dav/"});
        EXPECT_EQ(server.requests().at(0).header("depth"), "0");
        EXPECT_EQ(server.requests().at(0).header("authorization"),
                  basicAuthorization("alice", "pw"));
    }
}

TEST(WebDavProviderTest, AListingReplyBrokenHalfwayIsReadAfreshOnTheResend) {
    // Files enough that the first half of the reply reaches the reader in
    // more than one piece, in the reply's own charset (ISO-8859-1).
    const auto bodyNaming = [](const std::string& prefix) {
        std::vector<Res> resources{{"/dav/root/", true}};
        for (int i = 0; i < 2000; ++i) {
            resources.push_back(
                {"/dav/root/" + prefix + std::to_string(i), false,
                 "<D:getcontentlength>" + std::to_string(i) + "</D:getcontentlength>"});
        }
        return multistatus(resources);
    };
    // The broken reply names other files than the whole one (as if the
    // folder changed in between), so that any of them left over shows.
    const std::string broken = bodyNaming("gone");
    const std::string body = bodyNaming("f\xFC");
    std::atomic<int> propfinds{0};
    LoopbackServer server([&](const ReceivedRequest&) {
        const bool first = ++propfinds == 1;
        const std::string head =
            "HTTP/1.1 207 Multi-Status\r\nContent-Type: text/xml; "
            "charset=ISO-8859-1\r\nConnection: close\r\nContent-Length: " +
            std::to_string((first ? broken : body).size()) + "\r\n\r\n";
        // The first reply ends (the connection closes) halfway through.
        return first ? head + broken.substr(0, broken.size() / 2) : head + body;
    });
    WebDavProvider provider(WebDavConfig::create(server.url("/dav/"), "u", "p", "root"));
    const auto entries = provider.list({});
    EXPECT_EQ(propfinds, 2);
    ASSERT_EQ(entries.size(), 2000u) << "nothing of the broken reply is left over";
    std::set<std::string> paths;
    for (const auto& e : entries) {
        paths.insert(e.relPath);
        EXPECT_EQ(e.relPath, "f\xC3\xBC" + std::to_string(e.size));
    }
    EXPECT_EQ(paths.size(), 2000u);
}

TEST(WebDavProviderTest, OneResendAfterAConnectionErrorButNotForDownloads) {
    std::atomic<int> deletes{0};
    std::atomic<int> gets{0};
    std::atomic<bool> alwaysClose{false};
    LoopbackServer server([&](const ReceivedRequest& r) {
        if (r.method == "GET") {
            ++gets;
            return LoopbackServer::kClose;
        }
        if (r.method == "DELETE" && (++deletes == 1 || alwaysClose))
            return LoopbackServer::kClose;
        return LoopbackServer::reply(204, "");
    });
    WebDavProvider provider(WebDavConfig::create(server.url("/dav/"), "u", "p", ""));
    provider.deleteFile("f", {});
    EXPECT_EQ(deletes, 2);

    alwaysClose = true;
    deletes = 0;
    try {
        provider.deleteFile("f", {});
        FAIL();
    } catch (const SocketError& e) {
        EXPECT_TRUE(provider.isTransientError(e));
    }
    EXPECT_EQ(deletes, 2);

    EXPECT_THROW(provider.openDownload("f", [](const char*, std::size_t) {}, {}), SocketError);
    EXPECT_EQ(gets, 1);
}

TEST(WebDavProviderTest, NetworkErrorsNeverShowCredentials) {
    const int port = testing::closedPort();
    const std::string url = "http://urluser:urlpass@127.0.0.1:" + std::to_string(port) + "/dav/";
    WebDavProvider provider(WebDavConfig::create(url, "alice", "s3cret", "p"));
    const std::string encoded = basicAuthorization("alice", "s3cret").substr(6);
    auto check = [&](const std::exception& e) {
        const std::string text = e.what();
        for (const char* secret : {"urluser", "urlpass", "alice", "s3cret", encoded.c_str()}) {
            EXPECT_EQ(text.find(secret), std::string::npos) << text;
        }
    };
    try {
        provider.list({});
        FAIL();
    } catch (const SocketError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("SocketError: ", 0), 0u);
        check(e);
    }
    try {
        provider.testConnection();
        FAIL();
    } catch (const SocketError& e) {
        check(e);
    }
}

TEST(WebDavProviderTest, CancelledCallsStopWithoutARequest) {
    CannedServer server;
    WebDavProvider provider = providerFor(server);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(provider.list(stop.get_token()), CancelledError);
    testkit::TempDir dir;
    testkit::writeFile(dir / "f", "x");
    HashingFileSource source(testkit::openForRead((dir / "f")), "a/f", 1);
    EXPECT_THROW(provider.upload(source, stop.get_token()), CancelledError);
    EXPECT_FALSE(provider.isTransientError(CancelledError()));
    EXPECT_TRUE(server.requestLines().empty());

    provider.close();
    EXPECT_THROW(provider.list({}), StateError);
}

// A whole run on a listing that is not whole: it must fail before any
// operation, never read as a folder whose files were deleted remotely.
TEST(WebDavListingRunTest, APullOnAListingThatIsNotWholeDeletesNothing) {
    CannedServer server;
    server.on("PROPFIND /dav/root/", reply207(folderReply("/dav/root/", 9)));
    for (int i = 0; i < 9; ++i)
        server.on("GET /dav/root/f" + std::to_string(i) + ".txt", LoopbackServer::reply(200, "x"));
    testkit::TempDir local;
    testkit::TempDir data;
    SqliteIndexStore index((data / "sync_index.db").string());
    const PairingConfig pairing{"p1", local.str(), SyncDirection::pull, {}, "Laptop"};
    const auto run = [&](testkit::EventLog& log) {
        WebDavProvider provider = providerFor(server);
        SyncEngine(index).run(2, pairing, provider, log.consumer());
    };
    testkit::EventLog first;
    run(first);
    ASSERT_EQ(first.report().status, SyncStatus::ok);
    ASSERT_EQ(first.report().filesTransferred, 9);
    const auto synced = testkit::snapshotTree(local.path());
    ASSERT_EQ(synced.size(), 9u);
    const std::size_t rows = index.loadAll("p1").size();

    const std::vector<std::pair<std::string, std::string>> replies = {
        // Cut after three files by bytes invalid in the declared charset.
        {declaring(folderReply("/dav/root/", 9, 3, "\x81\x20"), "Shift_JIS"),
         "FormatException: WebDAV PROPFIND of <root>: Malformed XML"},
        // Every href under another base path, the folder's own one too.
        {folderReply("/elsewhere/root/", 9),
         "FormatException: WebDAV PROPFIND of <root> did not list the folder itself"},
    };
    for (const auto& [reply, failure] : replies) {
        server.on("PROPFIND /dav/root/", reply207(reply, "text/xml"));
        testkit::EventLog log;
        try {
            run(log);
            ADD_FAILURE() << "the run went on: " << (log.hasReport() ? "a report" : "no report");
        } catch (const FormatError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(failure, 0), 0u) << e.what();
        }
        EXPECT_EQ(log.kinds(), std::vector<std::string>{"ScanStarted"}) << failure;
        EXPECT_EQ(testkit::snapshotTree(local.path()), synced) << "nothing deleted: " << failure;
        EXPECT_EQ(index.loadAll("p1").size(), rows);
    }
}

// The listed entry of one file of 18 bytes, as a listing of a folder reply
// with that getetag (none for an empty text) gives it.
RemoteEntry listedFile(const std::string& etag) {
    CannedServer server;
    const std::string etagProperty = etag.empty() ? "" : "<D:getetag>" + etag + "</D:getetag>";
    server.on("PROPFIND /dav/root/",
              reply207(multistatus({{"/dav/root/", true},
                                    {"/dav/root/a.txt", false,
                                     "<D:getcontentlength>18</D:getcontentlength>" + etagProperty +
                                         "<D:getlastmodified>Sun, 06 Nov 1994 08:49:37 "
                                         "GMT</D:getlastmodified>"}})));
    WebDavProvider provider = providerFor(server);
    const auto entries = provider.list({});
    if (entries.size() != 1)
        throw std::logic_error("the listing gave no file");
    return entries.front();
}

TEST(WebDavProviderTest, ADownloadWhoseEntityTagIsNotTheListedOneFails) {
    const std::string content = "the listed content";
    struct Row {
        const char* situation;
        std::string listedTag;  // getetag as listed, "" for none
        std::string reply;
        std::string error;  // "" when the download succeeds
    };
    const auto withTag = [](const std::string& body, const std::string& tag) {
        return LoopbackServer::reply(200, body, {{"ETag", tag}});
    };
    const std::vector<Row> rows = {
        {"the listed tag", "\"t1\"", withTag(content, "\"t1\""), ""},
        {"the weak form of the listed tag", "\"t1\"", withTag(content, "W/\"t1\""), ""},
        {"another tag: a reply meant for another request, or a newer file", "\"t1\"",
         withTag(content, "\"t2\""),
         "Exception: Download of 'a.txt' is not the listed file: the entity tag is t2 where the "
         "listing gave t1"},
        {"an empty reply under another tag", "\"t1\"", withTag("", "\"t2\""),
         "Exception: Download of 'a.txt' is not the listed file: the entity tag is t2 where the "
         "listing gave t1"},
        {"a reply without a tag: nothing to compare", "\"t1\"", LoopbackServer::reply(200, content),
         ""},
        {"a listing without tags: nothing to compare", "", withTag(content, "\"t2\""), ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.situation);
        const RemoteEntry listed = listedFile(row.listedTag);
        CannedServer server;
        server.on("GET /dav/root/a.txt", row.reply);
        WebDavProvider provider = providerFor(server);
        std::string received;
        std::string error;
        try {
            provider.openListedDownload(
                listed, [&](const char* data, std::size_t size) { received.append(data, size); },
                {});
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_EQ(error, row.error);
        // A tag that is not the listed one stops the download before its
        // first byte reaches the sink.
        EXPECT_EQ(received, row.error.empty() ? content : "");
    }
}

// A WebDAV server on kept-alive connections whose every GET is followed, a
// moment later, by a second complete response carrying the next file: the
// reply a reused connection then reads for its next request.
class SmugglingDavServer {
public:
    explicit SmugglingDavServer(int files)
        : server_([this](const ReceivedRequest& r) { return answer(r); },
                  {.keepAlive = true, .answerContinue = false}) {
        for (int i = 0; i < files; ++i) {
            std::string name = "f" + std::to_string(10 + i) + ".bin";
            // Every file of one length, so that no size check tells them apart.
            files_.emplace(name, std::string(64, static_cast<char>('A' + i)));
        }
    }
    std::string url(const std::string& path) const { return server_.url(path); }
    const std::map<std::string, std::string>& files() const { return files_; }
    void beHonest() { honest_ = true; }
    std::vector<ReceivedRequest> requests() const { return server_.requests(); }

private:
    static std::string tagOf(const std::string& name) { return "\"tag-" + name + "\""; }
    std::string answer(const ReceivedRequest& r) {
        const std::string root = "/dav/root/";
        if (r.method == "PROPFIND") {
            std::vector<Res> resources{{root, true}};
            for (const auto& [name, content] : files_) {
                resources.push_back({root + name, false,
                                     "<D:getcontentlength>64</D:getcontentlength><D:getetag>" +
                                         tagOf(name) + "</D:getetag>"});
            }
            return LoopbackServer::keptAliveReply(
                207, multistatus(resources), {{"Content-Type", "text/xml; charset=\"utf-8\""}});
        }
        const auto it = files_.find(r.target.substr(root.size()));
        if (r.method != "GET" || it == files_.end())
            return LoopbackServer::keptAliveReply(404, "");
        std::string reply =
            LoopbackServer::keptAliveReply(200, it->second, {{"ETag", tagOf(it->first)}});
        if (honest_)
            return reply;
        const auto next = std::next(it) == files_.end() ? files_.begin() : std::next(it);
        return reply + LoopbackServer::kPause +
               LoopbackServer::keptAliveReply(200, next->second, {{"ETag", tagOf(next->first)}});
    }

    std::map<std::string, std::string> files_;
    std::atomic<bool> honest_{false};
    LoopbackServer server_;
};

TEST(WebDavListingRunTest, AResponseSmuggledOntoAKeptAliveConnectionIsNeverTakenForAFile) {
    SmugglingDavServer server(20);
    testkit::TempDir local;
    testkit::TempDir data;
    SqliteIndexStore index((data / "sync_index.db").string());
    const PairingConfig pairing{"p1", local.str(), SyncDirection::pull, {}, "Laptop"};
    const auto run = [&] {
        testkit::EventLog log;
        WebDavProvider provider(WebDavConfig::create(server.url("/dav/"), "u", "p", "root"));
        SyncEngine(index).run(4, pairing, provider, log.consumer());
        return log.report();
    };
    const SyncReport first = run();
    std::size_t missing = 0;
    for (const auto& [name, content] : server.files()) {
        const std::filesystem::path file = local.path() / name;
        if (std::filesystem::exists(file))
            EXPECT_EQ(testkit::readFile(file), content) << name;
        else
            ++missing;
    }
    EXPECT_EQ(first.failures.size(), missing) << first.toJsonText();
    EXPECT_EQ(first.status, missing == 0 ? SyncStatus::ok : SyncStatus::partial);
    for (const FileFailure& failure : first.failures) {
        EXPECT_NE(failure.message.find("is not the listed file"), std::string::npos)
            << failure.message;
    }

    // Whatever failed comes in the next run from an honest server; nothing
    // wrong was recorded as in sync.
    server.beHonest();
    const SyncReport second = run();
    EXPECT_EQ(second.status, SyncStatus::ok) << second.toJsonText();
    EXPECT_EQ(testkit::snapshotTree(local.path()), server.files());
}

// A server that never answers "Expect: 100-continue" made every request with
// a body wait libcurl's second. Checked on the headers sent, not on time.
TEST(WebDavProviderTest, RequestsWithABodyAskForNoContinue) {
    LoopbackServer server(
        [](const ReceivedRequest& r) {
            if (r.method == "PROPFIND")
                return LoopbackServer::keptAliveReply(207, multistatus({{r.target, true}}));
            return LoopbackServer::keptAliveReply(201, "", {{"ETag", "\"n\""}});
        },
        {.keepAlive = true, .answerContinue = false});
    WebDavProvider provider(WebDavConfig::create(server.url("/dav/"), "u", "p", "root"));
    testkit::TempDir dir;
    testkit::writeFile(dir / "f", std::string(256 << 10, 'x'));
    HashingFileSource source(testkit::openForRead(dir / "f"), "sub/f", 256 << 10);
    provider.upload(source, {});
    provider.list({});
    provider.ensureLayoutVersion(1, {});
    std::set<std::string> methods;
    for (const ReceivedRequest& r : server.requests()) {
        methods.insert(r.method);
        EXPECT_EQ(r.header("expect"), "") << r.method << " " << r.target;
    }
    EXPECT_EQ(methods, (std::set<std::string>{"GET", "MKCOL", "PROPFIND", "PUT"}));
}

}  // namespace
}  // namespace wendlemark
