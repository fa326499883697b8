#include "s3/s3_provider.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "http/http_client_error.h"
#include "s3/s3_exception.h"
#include "testkit/loopback_server.h"
#include "util/errors.h"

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
        addr.sin_port = 0;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 16);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] {
            for (;;) {
                const int c = ::accept(fd_, nullptr, nullptr);
                if (c < 0 || stopping_) {
                    if (c >= 0)
                        ::close(c);
                    return;
                }
                clients_.push_back(c);
            }
        });
    }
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
    std::atomic<bool> stopping_{false};
    std::vector<int> clients_;
    std::thread thread_;
};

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
    for (const long status : {408L, 429L, 500L, 502L, 503L, 599L}) {
        EXPECT_TRUE(provider.isTransientError(reply(status))) << status;
    }
    for (const long status : {301L, 400L, 403L, 404L, 409L, 412L, 600L}) {
        EXPECT_FALSE(provider.isTransientError(reply(status))) << status;
    }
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
    EXPECT_STREQ(S3Exception("HEAD", "docs", 403, "", "").what(),
                 "Exception: S3 HEAD docs failed with 403");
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
    EXPECT_EQ(client.partSizeFor(10000 * 16 * mib), 16 * mib);
    const std::int64_t fiveTiB = 5LL * 1024 * 1024 * mib;
    const std::int64_t part = client.partSizeFor(fiveTiB);
    EXPECT_LE((fiveTiB + part - 1) / part, 10000);
    EXPECT_EQ(part % mib, 0);
}

// One page of a ListObjects (version 1) reply under the prefix "photos/".
std::string listingPage(const std::vector<std::string>& keys,
                        const std::optional<std::string>& nextMarker) {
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
    EXPECT_EQ(server.requests().size(), 3u);
}

TEST(S3ProviderTest, APrefixWithoutASingleObjectIsAMissingFolder) {
    testing::LoopbackServer empty(
        [](const testing::ReceivedRequest&) { return listingPage({}, std::nullopt); });
    S3Provider provider(localConfig(empty.port()));
    try {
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
        return listingPage({"photos/.wendlemark/format", "photos/"}, std::nullopt);
    });
    EXPECT_TRUE(S3Provider(localConfig(markerOnly.port())).list({}).empty());
}

TEST(S3ProviderTest, StalledServerFailsAsATransientNetworkError) {
    SilentServer server;
    S3ClientOptions options;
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
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stoppedAt = std::chrono::steady_clock::now();
        stop.request_stop();
    });
    EXPECT_THROW(provider.list(stop.get_token()), CancelledError);
    const auto took = std::chrono::steady_clock::now() - stoppedAt;
    canceller.join();
    // While nothing moves, the HTTP layer looks at the stop token about once
    // a second; the margin is for a loaded machine.
    EXPECT_LT(took, std::chrono::milliseconds(1500));
}

}  // namespace
}  // namespace wendlemark
