#include "s3/s3_provider.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine.h"
#include "http/http_client_error.h"
#include "index/sqlite_index_store.h"
#include "s3/s3_exception.h"
#include "testkit/loopback_server.h"
#include "testkit/run_harness.h"
#include "testkit/testkit.h"
#include "util/errors.h"
#include "util/md5.h"

namespace wendlemark {
namespace {

// A TCP server on 127.0.0.1 that accepts connections, reads whatever comes
// and never answers: a stalled object store.
class SilentServer {
public:
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel choose a free port, so no fixed number can clash with another
        // process. getsockname below reads the choice back in network byte order, hence the ntohs.
        addr.sin_port = 0;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 16);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // Started only after listen and after port_ is set, so the thread has a listening socket
        // from its first accept.
        thread_ = std::thread([this] {
            for (;;) {
                const int c = ::accept(fd_, nullptr, nullptr);
                // There are two ways out: accept fails because the listening socket was shut down,
                // or a connection slips in while the destructor runs. The second has a descriptor
                // that never gets into clients_, so it is closed here.
                if (c < 0 || stopping_) {
                    if (c >= 0)
                        ::close(c);
                    return;
                }
                // The descriptor is kept and not closed: closing it would end the connection, and
                // the client would see a finished or reset stream instead of a stall. Nothing is
                // received from it in this class; the kernel buffers the request.
                clients_.push_back(c);
            }
        });
    }
    // The order matters. The flag goes up first so that a woken accept loop leaves, shutdown wakes
    // an accept that is blocked (on Linux a close alone need not), and join comes before the loop
    // over clients_, because until then the thread may still be adding to it.
    ~SilentServer() {
        stopping_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
        for (const int c : clients_)
            ::close(c);
    }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
    // Atomic because the destructor's thread writes it while the accept thread reads it. clients_
    // needs no lock: the accept thread alone uses it until the join.
    std::atomic<bool> stopping_{false};
    std::vector<int> clients_;
    std::thread thread_;
};

// Plain HTTP to the loopback address, with a bucket and a folder prefix that the expected texts
// and request paths below repeat ("docs", "photos"). Tests that send no request pass port 9 as a
// filler; the others pass the port of their own server.
S3Config localConfig(int port) {
    S3Config c;
    c.endpoint = "127.0.0.1";
    c.port = port;
    c.useSsl = false;
    c.accessKey = "AKID";
    c.secretKey = "secret";
    c.bucket = "docs";
    c.folderPrefix = "photos";
    return c;
}

TEST(S3ProviderTest, TransientErrorsAreNetworkFailuresAndServerSideStatuses) {
    S3Provider provider(localConfig(9));
    const auto reply = [](long status) {
        return S3Exception("GET", "docs/a", status, "Code", "Message");
    };
    EXPECT_TRUE(
        provider.isTransientError(SocketError("Operation timed out after 60000 milliseconds")));
    // The statuses sit at the edges of the rule: 500 and 599 are the ends of the server-side
    // range, and 408 and 429 are the client-side codes that still merit a retry. The next loop
    // takes the neighbours, such as 600 just past the end and 409 just after 408.
    for (const long status : {408L, 429L, 500L, 502L, 503L, 599L}) {
        EXPECT_TRUE(provider.isTransientError(reply(status))) << status;
    }
    for (const long status : {301L, 400L, 403L, 404L, 409L, 412L, 600L}) {
        EXPECT_FALSE(provider.isTransientError(reply(status))) << status;
    }
    // A cancellation must not count as transient, or a caller that retries transient errors would
    // carry on after being told to stop.
    EXPECT_FALSE(provider.isTransientError(CancelledError()));
    EXPECT_FALSE(
        provider.isTransientError(HttpClientError("The request body ended after 3 of 9 bytes")));
    EXPECT_FALSE(provider.isTransientError(FormatError("bad XML")));
    EXPECT_FALSE(provider.isTransientError(std::runtime_error("other")));
}

TEST(S3ProviderTest, ErrorTextsCarryTheStoresCodeAndMessage) {
    EXPECT_STREQ(
        S3Exception("PUT", "docs/a.txt", 503, "SlowDown", "Please reduce your request rate.")
            .what(),
        "Exception: S3 PUT docs/a.txt failed with 503 SlowDown: Please reduce your request rate.");
    // With an empty code and message the text ends at the status, with no trailing space or colon.
    // The next case has a code but no message, so only the colon part falls away.
    EXPECT_STREQ(S3Exception("HEAD", "docs", 403, "", "").what(),
                 "Exception: S3 HEAD docs failed with 403");
    // The length of 6 is given because the key holds a NUL after "b/a"; without it the string
    // would end there. what() returns a C string, so an unescaped NUL would also cut off the rest
    // of the message, status included.
    EXPECT_STREQ(S3Exception("GET", std::string("b/a\0b\n", 6), 404, "NoSuchKey", "").what(),
                 "Exception: S3 GET b/a\\u0000b\\n failed with 404 NoSuchKey");

    HttpResponse response;
    response.status = 403;
    response.body =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>AccessDenied</Code>"
        "<Message>Access Denied</Message><RequestId>1</RequestId></Error>";
    try {
        throwS3Error(response, "GET", "docs/x");
    } catch (const S3Exception& e) {
        EXPECT_EQ(e.code(), "AccessDenied");
        EXPECT_STREQ(e.what(),
                     "Exception: S3 GET docs/x failed with 403 AccessDenied: Access Denied");
    }
    // A gateway's HTML page, cut short as well, holds no S3 error document. The error must still
    // be an S3Exception with the status alone: an exception of another type from the parsing would
    // escape the catch and hide the 502.
    response.body = "<html><body>Bad gateway</body></html";
    response.status = 502;
    try {
        throwS3Error(response, "GET", "docs/x");
    } catch (const S3Exception& e) {
        EXPECT_STREQ(e.what(), "Exception: S3 GET docs/x failed with 502");
    }
}

TEST(S3ProviderTest, ObjectKeysAndTimeOutDefaults) {
    S3Provider provider(localConfig(9));
    EXPECT_EQ(provider.keyPrefix(), "photos/");
    EXPECT_EQ(provider.objectKey("a/b.txt"), "photos/a/b.txt");
    // An empty relative path would yield "photos/", the key of the folder itself and not of a file
    // in it, so it is refused.
    EXPECT_THROW(provider.objectKey(""), ArgumentError);
    EXPECT_THROW(S3Provider(S3Config{}), ArgumentError);
    EXPECT_EQ(provider.capabilities().checksumComparable, true);
    EXPECT_EQ(provider.capabilities().checksumKind, ChecksumKind::md5);

    const S3ClientOptions options;
    EXPECT_EQ(options.http.connectTimeout, std::chrono::seconds(30));
    EXPECT_EQ(options.http.stallTimeout, std::chrono::seconds(60));
}

TEST(S3ProviderTest, PartsGrowSoThatNoUploadNeedsMoreThanTenThousand) {
    S3Provider provider(localConfig(9));
    const S3Client& client = provider.client();
    const std::int64_t mib = 1 << 20;
    EXPECT_EQ(client.partSizeFor(256 * mib), 16 * mib);
    // The largest object that 16 MiB parts can hold: 10,000 of them make 160,000 MiB. Reaching the
    // limit exactly must not yet make the parts grow.
    EXPECT_EQ(client.partSizeFor(10000 * 16 * mib), 16 * mib);
    const std::int64_t fiveTiB = 5LL * 1024 * 1024 * mib;
    const std::int64_t part = client.partSizeFor(fiveTiB);
    // Division rounded up, since a shorter last part counts too. 5 TiB is 5,242,880 MiB; divided
    // by 10,000 that is 524.288 MiB, so the smallest part of whole MiB that fits is 525 MiB, which
    // gives 9,987 parts.
    EXPECT_LE((fiveTiB + part - 1) / part, 10000);
    EXPECT_EQ(part % mib, 0);
}

// One page of a ListObjects (version 1) reply under the prefix "photos/".
std::string listingPage(const std::vector<std::string>& keys,
                        const std::optional<std::string>& nextMarker) {
    // nextMarker decides both fields: with a value the page is marked truncated and names the
    // marker, without one it is the last page. Keys and markers go into the XML unescaped, so
    // callers must pass text without characters such as & or <.
    std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?><ListBucketResult )"
                      R"(xmlns="http://s3.amazonaws.com/doc/2006-03-01/"><Name>docs</Name>)"
                      "<Prefix>photos/</Prefix><MaxKeys>1000</MaxKeys><IsTruncated>" +
                      std::string(nextMarker ? "true" : "false") + "</IsTruncated>";
    if (nextMarker)
        xml += "<NextMarker>" + *nextMarker + "</NextMarker>";
    for (const std::string& key : keys) {
        xml += "<Contents><Key>" + key + "</Key><ETag>\"x\"</ETag><Size>1</Size></Contents>";
    }
    return testing::LoopbackServer::reply(200, xml + "</ListBucketResult>",
                                          {{"Content-Type", "application/xml"}});
}

// Gives the marker as it stands in the request target, still percent-encoded, or "" for the first
// page, which asks without one. From "/docs?marker=photos%2FA&x=1" it cuts "photos%2FA": the 7
// skipped characters are "marker=", and the value runs to the next & or to the end.
std::string markerOf(const std::string& target) {
    const std::size_t at = target.find("marker=");
    if (at == std::string::npos)
        return "";
    const std::size_t end = target.find('&', at);
    return target.substr(at + 7, end == std::string::npos ? std::string::npos : end - at - 7);
}

TEST(S3ProviderTest, AListingWhoseMarkersComeRoundAgainEnds) {
    // Pages A -> B -> A -> ...: the store never says the listing is complete.
    testing::LoopbackServer server([](const testing::ReceivedRequest& r) {
        const std::string marker = markerOf(r.target);
        if (marker.empty())
            return listingPage({"photos/1"}, "photos/A");
        if (marker == "photos%2FA")
            return listingPage({"photos/2"}, "photos/B");
        return listingPage({"photos/3"}, "photos/A");
    });
    S3Provider provider(localConfig(server.port()));
    try {
        provider.list({});
        FAIL() << "expected the listing to end";
    } catch (const FormatError& e) {
        EXPECT_STREQ(e.what(),
                     "FormatException: The S3 listing of docs returned the marker photos/A a "
                     "second time");
    }
    // The requests go without a marker, with A, then with B, whose reply names A again. That makes
    // three, and a fourth would mean the repeat went unnoticed. Comparing each marker with just
    // the one before would not be enough, as A and B differ.
    EXPECT_EQ(server.requests().size(), 3u);
}

TEST(S3ProviderTest, APrefixWithoutASingleObjectIsAMissingFolder) {
    testing::LoopbackServer empty(
        [](const testing::ReceivedRequest&) { return listingPage({}, std::nullopt); });
    S3Provider provider(localConfig(empty.port()));
    try {
        // An empty result would look the same to the caller as a folder that exists and holds no
        // files, so the provider has to throw here.
        provider.list({});
        FAIL() << "a missing folder must not list as empty";
    } catch (const RemoteRootMissingError& e) {
        EXPECT_STREQ(e.what(),
                     "PathNotFoundError: Remote folder does not exist, path = 'docs/photos'");
    }
    // The whole bucket is there as long as the bucket is.
    S3Config whole = localConfig(empty.port());
    whole.folderPrefix = "";
    EXPECT_TRUE(S3Provider(whole).list({}).empty());

    // The layout marker alone, or a folder placeholder, shows the folder is there.
    testing::LoopbackServer markerOnly([](const testing::ReceivedRequest&) {
        // Both keys are left out of the result, yet they count as evidence that the folder exists:
        // the outcome is an empty list and no RemoteRootMissingError.
        return listingPage({"photos/.wendlemark/format", "photos/"}, std::nullopt);
    });
    EXPECT_TRUE(S3Provider(localConfig(markerOnly.port())).list({}).empty());
}

TEST(S3ProviderTest, StalledServerFailsAsATransientNetworkError) {
    SilentServer server;
    S3ClientOptions options;
    // Shortened from the default of 60 seconds so that the stall is reported soon. The connection
    // itself succeeds, so it is this limit and not connectTimeout that ends the wait.
    options.http.stallTimeout = std::chrono::seconds(1);
    S3Provider provider(localConfig(server.port()), options);
    try {
        provider.openDownload("a.txt", [](const char*, std::size_t) {}, {});
        FAIL();
    } catch (const SocketError& e) {
        EXPECT_TRUE(provider.isTransientError(e));
    }
}

TEST(S3ProviderTest, CancellationEndsAWaitForASilentServerWithinASecond) {
    SilentServer server;
    S3Provider provider(localConfig(server.port()));
    std::stop_source stop;
    std::chrono::steady_clock::time_point stoppedAt;
    // The pause gives list time to connect and settle into waiting for the reply. The time is
    // stored before the stop is requested, so that the measurement starts at the request and
    // leaves out the 300 ms.
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stoppedAt = std::chrono::steady_clock::now();
        stop.request_stop();
    });
    // A non-fatal check on purpose: a fatal one would return from the test with canceller still
    // joinable, and destroying such a thread terminates the program. The stall timeout is left at
    // 60 seconds, so it cannot be what ends the wait in time.
    EXPECT_THROW(provider.list(stop.get_token()), CancelledError);
    const auto took = std::chrono::steady_clock::now() - stoppedAt;
    canceller.join();
    // While nothing moves, the HTTP layer looks at the stop token about once
    // a second; the margin is for a loaded machine.
    EXPECT_LT(took, std::chrono::milliseconds(1500));
}

// A store whose listing pages for ever with fresh markers: with objects on
// every page, or with none. The listing fails at its bounds, at once: the
// store gives up after 1,000 pages, far past them, so that a listing without
// bounds ends too (and is seen to go on).
TEST(S3ProviderTest, AListingThatPagesForEverFailsAtItsBounds) {
    for (const bool withObjects : {true, false}) {
        SCOPED_TRACE(withObjects ? "100 objects a page" : "empty pages");
        std::atomic<int> pages{0};
        testing::LoopbackServer server([&](const testing::ReceivedRequest&) {
            const int page = ++pages;
            // Starting from 100000 keeps each number at six digits, so the markers also rise in
            // string order and no marker repeats. The check for repeated markers therefore cannot
            // end this listing, which leaves the limits to do it.
            const std::string marker = "photos/p" + std::to_string(100000 + page);
            std::vector<std::string> keys;
            for (int i = 0; withObjects && i < 100; ++i)
                keys.push_back(marker + "/" + std::to_string(i));
            return listingPage(keys, page < 1000 ? std::optional(marker) : std::nullopt);
        });
        // Each case has one bound within reach. With objects, the byte limit of 1 GiB is far off
        // and the 5,000 entries run out first; with empty pages, no entry is ever counted and the
        // 65,536 bytes run out.
        const S3ListingLimits limits{std::int64_t{1} << (withObjects ? 30 : 16), 5000};
        S3Provider provider(localConfig(server.port()), {}, limits);
        try {
            provider.list({});
            FAIL() << "the listing ended after " << pages << " pages";
        } catch (const FormatError& e) {
            EXPECT_STREQ(e.what(), withObjects
                                       ? "FormatException: The S3 listing of docs lists more than "
                                         "5000 objects"
                                       : "FormatException: The S3 listing of docs: the replies "
                                         "are longer than 65536 bytes");
        }
        // 51 pages of 100 objects; empty pages of some 250 bytes each.
        EXPECT_LE(pages, withObjects ? 51 : 300);
        EXPECT_EQ(static_cast<int>(server.requests().size()), pages.load());
    }
    EXPECT_EQ(S3ListingLimits{}.maxEntries, 2'000'000u);
}

std::string md5Of(const std::string& content) {
    return Md5::ofBytes(content.data(), content.size());
}

// One object as a reply to its GET: the content and an ETag header.
std::string objectReply(const std::string& content, const std::string& etag,
                        const std::vector<std::pair<std::string, std::string>>& more = {}) {
    // The tag is passed bare and quoted here, as an ETag header carries it. The tests can then use
    // the same bare string in the error texts they expect.
    std::vector<std::pair<std::string, std::string>> headers{{"ETag", "\"" + etag + "\""}};
    headers.insert(headers.end(), more.begin(), more.end());
    return testing::LoopbackServer::keptAliveReply(200, content, headers);
}

// What a download hands on and how it ends.
struct Fetched {
    std::string received;
    std::string error;  // "" when it succeeded
};

// Turns an exception into its text and keeps the bytes that reached the sink before it, so a test
// can check both how the download ended and how much had been handed on.
Fetched fetchListed(S3Provider& provider, const RemoteEntry& listed) {
    Fetched out;
    try {
        provider.openListedDownload(
            listed, [&](const char* data, std::size_t size) { out.received.append(data, size); },
            {});
    } catch (const std::exception& e) {
        out.error = e.what();
    }
    return out;
}

TEST(S3ProviderTest, ADownloadIsCheckedAgainstTheListedTagAndChecksum) {
    const std::string listedContent = "the listed content";
    const std::string other = "another  content!!";  // the same length
    ASSERT_EQ(listedContent.size(), other.size());
    const std::string tag = md5Of(listedContent);
    // It has the form of an MD5, 32 hex digits, but is not that of the content. In its row below,
    // the encryption header is what sets the reply apart from one whose tag can be checked against
    // the bytes.
    const std::string kmsTag = "0123456789abcdef0123456789abcdef";
    struct Row {
        const char* situation;
        std::string listedTag;  // as listed, without quotes
        std::string reply;
        std::string error;  // "" when the download succeeds
        // What reached the sink: nothing when the tag differs; the content
        // is checked only once it has passed (the caller keeps it apart).
        std::string received;
    };
    // The rows separate two checks. A differing tag fails before a byte is handed on, so received
    // is empty; differing bytes under the right tag show only once the MD5 is complete, so they
    // have already arrived. A tag with a part count such as "-3" is not the MD5 of the content,
    // which is why that row accepts other bytes.
    const std::vector<Row> rows = {
        {"the listed object", tag, objectReply(listedContent, tag), "", listedContent},
        {"another object's reply, with its own tag", tag, objectReply(other, md5Of(other)),
         "Exception: Download of 'a.txt' is not the listed file: the entity tag is " +
             md5Of(other) + " where the listing gave " + tag,
         ""},
        {"other bytes of the same length under the listed tag", tag, objectReply(other, tag),
         "Exception: Download of 'a.txt' is not the listed file: the MD5 is " + md5Of(other) +
             " where the listing gave " + tag,
         other},
        {"a tag that is no MD5 (SSE-KMS): the tag alone decides", kmsTag,
         objectReply(listedContent, kmsTag, {{"x-amz-server-side-encryption", "aws:kms"}}), "",
         listedContent},
        {"a multipart tag: the tag alone decides", tag + "-3", objectReply(other, tag + "-3"), "",
         other},
        {"an empty object under another tag", md5Of(""), objectReply("", md5Of(other)),
         "Exception: Download of 'a.txt' is not the listed file: the entity tag is " +
             md5Of(other) + " where the listing gave " + md5Of(""),
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.situation);
        testing::LoopbackServer server([&](const testing::ReceivedRequest&) { return row.reply; },
                                       {.keepAlive = true});
        S3Provider provider(localConfig(server.port()));
        // Here the tag carries its quotes, as in a listing. The 18 is the length of both contents
        // above, so size cannot tell them apart; the row with the empty object keeps it too and is
        // expected to fail on its tag.
        ListedObject object{"photos/a.txt", 18, std::nullopt, "\"" + row.listedTag + "\""};
        // Built through the provider's own conversion, so the entry has the form a real listing
        // would give: the prefix is taken off and the file is called "a.txt", the name in the
        // expected errors.
        const RemoteEntry listed = *S3Provider::entryOf(object, provider.keyPrefix());
        const Fetched fetched = fetchListed(provider, listed);
        EXPECT_EQ(fetched.error, row.error);
        EXPECT_EQ(fetched.received, row.received);
    }
}

// A small S3 store on a kept-alive connection whose every GET is followed,
// a moment later, by a second complete response carrying the next object:
// the reply a reused connection then reads for its next request.
class SmugglingStore {
public:
    explicit SmugglingStore(int files)
        : server_([this](const testing::ReceivedRequest& r) { return answer(r); },
                  {.keepAlive = true}) {
        // Filled after server_ is constructed. The tests learn the port from port() once the
        // constructor is done, and the map does not change after that, so answer can read it
        // without a lock. Starting at 10 keeps the names two digits wide for up to 90 files, so
        // name order is also creation order.
        for (int i = 0; i < files; ++i) {
            std::string name = "f" + std::to_string(10 + i) + ".bin";
            // Every object of one length, so that no size check tells them apart.
            objects_.emplace(name, std::string(64, static_cast<char>('A' + i)));
        }
    }
    int port() const { return server_.port(); }
    const std::map<std::string, std::string>& objects() const { return objects_; }
    void beHonest() { honest_ = true; }

private:
    std::string answer(const testing::ReceivedRequest& r) {
        const std::string object = "/docs/photos/";
        // rfind with position 0 is a test for a leading match. Requests under the folder's path
        // are for objects; whatever else comes in gets the full listing on a single page.
        if (r.target.rfind(object, 0) != 0) {
            std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?><ListBucketResult>)"
                              "<Name>docs</Name><IsTruncated>false</IsTruncated>";
            for (const auto& [name, content] : objects_) {
                xml += "<Contents><Key>photos/" + name + "</Key><ETag>&quot;" + md5Of(content) +
                       "&quot;</ETag><Size>64</Size></Contents>";
            }
            return testing::LoopbackServer::keptAliveReply(200, xml + "</ListBucketResult>");
        }
        const auto it = objects_.find(r.target.substr(object.size()));
        if (it == objects_.end())
            return testing::LoopbackServer::keptAliveReply(404, "");
        std::string reply = objectReply(it->second, md5Of(it->second));
        if (honest_)
            return reply;
        // The extra reply carries the following object, and the last wraps round to the first:
        // with 20 files, f29.bin is followed by f10.bin. That reply is consistent in itself, with
        // the right length and a tag that fits its bytes, so only a comparison with the listed tag
        // shows it is the wrong one.
        const auto next = std::next(it) == objects_.end() ? objects_.begin() : std::next(it);
        return reply + testing::LoopbackServer::kPause +
               objectReply(next->second, md5Of(next->second));
    }

    std::map<std::string, std::string> objects_;
    std::atomic<bool> honest_{false};
    // Declared last, so it is destroyed first: its handler uses objects_ and honest_, which must
    // outlive it.
    testing::LoopbackServer server_;
};

TEST(S3ProviderTest, AResponseSmuggledOntoAKeptAliveConnectionIsNeverTakenForAFile) {
    SmugglingStore store(20);
    testkit::TempDir local;
    testkit::TempDir data;
    SqliteIndexStore index((data / "sync_index.db").string());
    const PairingConfig pairing{"p1", local.str(), SyncDirection::pull, {}, "Laptop"};
    // Each run gets a new provider and log but the same index, so the second run starts from what
    // the first recorded. A wrong file recorded as in sync would be passed over then and show up
    // in the final comparison.
    const auto run = [&] {
        testkit::EventLog log;
        S3Provider provider(localConfig(store.port()));
        SyncEngine(index).run(4, pairing, provider, log.consumer());
        return log.report();
    };
    // How many files the first run gets is left open, as it depends on when connections are
    // reused. What must hold is that each file is either right or absent, and that the absent ones
    // match the reported failures in number.
    const SyncReport first = run();
    std::size_t missing = 0;
    for (const auto& [name, content] : store.objects()) {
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

    // Whatever failed comes in the next run from an honest store; nothing
    // wrong was recorded as in sync.
    store.beHonest();
    const SyncReport second = run();
    EXPECT_EQ(second.status, SyncStatus::ok) << second.toJsonText();
    EXPECT_EQ(testkit::snapshotTree(local.path()), store.objects());
}

// A store that never answers "Expect: 100-continue" made every body wait
// libcurl's second. Checked on the headers sent, not on time.
TEST(S3ProviderTest, PutsAskForNoContinue) {
    testing::LoopbackServer server(
        [](const testing::ReceivedRequest& r) {
            // Tells the two POSTs of a multipart upload apart. The one that starts it has
            // "uploads" in its target; the one that completes it carries "uploadId", which does
            // not match.
            if (r.method == "POST" && r.target.find("uploads") != std::string::npos) {
                return testing::LoopbackServer::keptAliveReply(
                    200,
                    "<InitiateMultipartUploadResult><UploadId>u1</UploadId>"
                    "</InitiateMultipartUploadResult>");
            }
            if (r.method == "POST") {
                return testing::LoopbackServer::keptAliveReply(
                    200,
                    "<CompleteMultipartUploadResult><ETag>\"m-1\"</ETag>"
                    "</CompleteMultipartUploadResult>");
            }
            return testing::LoopbackServer::keptAliveReply(200, "", {{"ETag", "\"p\""}});
        },
        {.keepAlive = true, .answerContinue = false});
    S3ClientOptions options;
    // With a threshold of 64 KiB, the 32 KiB body goes as one PUT and the 128 KiB body as a
    // multipart upload, so both ways of sending a body are covered.
    options.multipartThreshold = 64 << 10;
    S3Provider provider(localConfig(server.port()), options);
    for (const std::size_t size : {std::size_t{32} << 10, std::size_t{128} << 10}) {
        StringBody body(std::string(size, 'x'));
        provider.client().putObject("docs", "photos/f", body, {});
    }
    std::vector<std::string> seen;
    for (const testing::ReceivedRequest& r : server.requests()) {
        seen.push_back(r.method);
        // Checked on the POSTs as well as the PUTs, because libcurl can add this header by itself
        // to requests that carry a body.
        EXPECT_EQ(r.header("expect"), "") << r.method << " " << r.target;
    }
    // The first PUT is the small body. The POST, PUT and POST after it start the multipart upload,
    // send its single part (128 KiB is far below the 16 MiB part size) and complete it.
    EXPECT_EQ(seen, (std::vector<std::string>{"PUT", "POST", "PUT", "POST"}));
}

}  // namespace
}  // namespace wendlemark
