#include "http/http_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "http/curl_library.h"
#include "http/http_client_error.h"
#include "testkit/loopback_server.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

using testing::LoopbackServer;
using testing::ReceivedRequest;
using Clock = std::chrono::steady_clock;

// A body of `size` bytes following a fixed pattern, produced as it is read.
class PatternBody final : public HttpBody {
public:
    explicit PatternBody(std::int64_t size) : size_(size) {}
    std::int64_t size() const override { return size_; }
    std::size_t read(char* buffer, std::size_t capacity) override {
        std::size_t n = 0;
        while (n < capacity && offset_ < size_)
            buffer[n++] = patternByte(offset_++);
        ++reads;
        return n;
    }
    static char patternByte(std::int64_t i) { return static_cast<char>('a' + i % 23); }
    int reads = 0;

private:
    std::int64_t size_;
    std::int64_t offset_ = 0;
};

std::string pattern(std::int64_t size) {
    std::string s;
    for (std::int64_t i = 0; i < size; ++i)
        s.push_back(PatternBody::patternByte(i));
    return s;
}

// The program starts without libcurl and the libraries behind it; the first
// request loads it. (Each test runs in a process of its own.)
TEST(HttpClientTest, LibcurlLoadsWithTheFirstRequestNotWithTheClient) {
    if (curl::loaded())
        GTEST_SKIP() << "something earlier in this process loaded libcurl";
    LoopbackServer server([](const ReceivedRequest&) { return LoopbackServer::reply(200, "ok"); });
    HttpClient client;
    EXPECT_FALSE(curl::loaded()) << "making a client loads nothing";

    HttpRequest request;
    request.url = server.url("/");
    EXPECT_EQ(client.perform(request).status, 200);
    EXPECT_TRUE(curl::loaded());
}

TEST(HttpClientTest, StreamsTheBodyOnlyForAnAcceptedStatus) {
    const std::string big = pattern(3 << 20);
    LoopbackServer server([&](const ReceivedRequest& r) {
        if (r.target == "/ok")
            return LoopbackServer::reply(200, big);
        return LoopbackServer::reply(404, "<html>no such page</html>");
    });
    HttpClient client;

    std::string received;
    int chunks = 0;
    HttpRequest request;
    request.url = server.url("/ok");
    request.sink = [&](const char* data, std::size_t n) {
        received.append(data, n);
        ++chunks;
    };
    HttpResponse ok = client.perform(request);
    EXPECT_EQ(ok.status, 200);
    EXPECT_TRUE(ok.streamed);
    EXPECT_TRUE(ok.body.empty());
    EXPECT_EQ(received, big);
    EXPECT_GT(chunks, 1) << "the body arrives in pieces, never held whole";

    received.clear();
    request.url = server.url("/missing");
    HttpResponse missing = client.perform(request);
    EXPECT_EQ(missing.status, 404);
    EXPECT_FALSE(missing.streamed);
    EXPECT_TRUE(received.empty()) << "an error page must never reach the sink";
    EXPECT_EQ(missing.body, "<html>no such page</html>");

    // The caller decides which statuses stream.
    request.streamStatus = [](long status) { return status == 404; };
    client.perform(request);
    EXPECT_EQ(received, "<html>no such page</html>");
}

TEST(HttpClientTest, SendsAStreamedBodyWithItsDeclaredLength) {
    LoopbackServer server([](const ReceivedRequest& r) {
        return LoopbackServer::reply(
            201, "", {{"ETag", "\"abc\""}, {"X-Echo-Length", std::to_string(r.body.size())}});
    });
    HttpClient client;
    auto body = std::make_shared<PatternBody>((2 << 20) + 17);
    HttpRequest request;
    request.method = "PUT";
    request.url = server.url("/dav/f%20x.bin");
    request.headers = {{"content-type", "application/octet-stream"}, {"x-custom", "1"}};
    request.body = body;
    const HttpResponse response = client.perform(request);
    EXPECT_EQ(response.status, 201);
    // Only the final response's headers, not those of "100 Continue".
    EXPECT_EQ(response.header("etag"), "\"abc\"");
    EXPECT_EQ(response.header("ETAG"), "\"abc\"");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const ReceivedRequest& r = requests[0];
    EXPECT_EQ(r.method, "PUT");
    EXPECT_EQ(r.target, "/dav/f%20x.bin");
    EXPECT_EQ(r.header("content-length"), std::to_string((2 << 20) + 17));
    EXPECT_EQ(r.header("transfer-encoding"), "");
    EXPECT_EQ(r.header("content-type"), "application/octet-stream");
    EXPECT_EQ(r.header("x-custom"), "1");
    EXPECT_EQ(r.body, pattern((2 << 20) + 17));
}

TEST(HttpClientTest, SendsAnyMethodWithOrWithoutABody) {
    LoopbackServer server(
        [](const ReceivedRequest&) { return LoopbackServer::reply(207, "<x/>"); });
    HttpClient client;
    HttpRequest propfind;
    propfind.method = "PROPFIND";
    propfind.url = server.url("/a/");
    propfind.headers = {{"depth", "1"}};
    propfind.body = std::make_shared<StringBody>("<propfind/>");
    EXPECT_EQ(client.perform(propfind).body, "<x/>");

    HttpRequest mkcol;
    mkcol.method = "MKCOL";
    mkcol.url = server.url("/a/b/");
    client.perform(mkcol);

    HttpRequest empty;
    empty.method = "PUT";
    empty.url = server.url("/empty");
    empty.body = std::make_shared<StringBody>("");
    client.perform(empty);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "PROPFIND");
    EXPECT_EQ(requests[0].header("depth"), "1");
    EXPECT_EQ(requests[0].body, "<propfind/>");
    EXPECT_EQ(requests[1].method, "MKCOL");
    EXPECT_EQ(requests[1].body, "");
    EXPECT_EQ(requests[2].method, "PUT");
    EXPECT_EQ(requests[2].header("content-length"), "0");
}

TEST(HttpClientTest, NetworkFailuresAreSocketErrorsWithoutCredentials) {
    HttpClient client;
    HttpRequest request;
    request.url = "http://someone:hunter2@127.0.0.1:" + std::to_string(testing::closedPort()) +
                  "/x?token=t0k";
    try {
        client.perform(request);
        FAIL() << "a closed port must fail";
    } catch (const SocketError& e) {
        const std::string text = e.what();
        EXPECT_EQ(text.rfind("SocketError: ", 0), 0u) << text;
        EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
        EXPECT_EQ(text.find("someone"), std::string::npos) << text;
        EXPECT_EQ(text.find("t0k"), std::string::npos) << text;
    }

    // A server that closes the connection without answering.
    LoopbackServer silent([](const ReceivedRequest&) { return LoopbackServer::kClose; });
    request.url = silent.url("/");
    EXPECT_THROW(client.perform(request), SocketError);

    // A reply that is not HTTP fails as an error of the client (which the
    // providers treat like a network failure).
    LoopbackServer garbage(
        [](const ReceivedRequest&) { return std::string("SSH-2.0-nonsense\r\n\r\n"); });
    request.url = garbage.url("/");
    try {
        client.perform(request);
        ADD_FAILURE() << "garbage must not pass as a reply";
    } catch (const SocketError&) {
    } catch (const HttpClientError&) {
    }
}

TEST(HttpClientTest, ErrorsOfBodyAndSinkArePassedOnUnchanged) {
    LoopbackServer server(
        [](const ReceivedRequest&) { return LoopbackServer::reply(200, "payload"); });
    HttpClient client;

    class FailingBody final : public HttpBody {
    public:
        std::int64_t size() const override { return 10; }
        std::size_t read(char*, std::size_t) override {
            throw FileSystemError("Cannot read file", "/nowhere", 5);
        }
    };
    HttpRequest put;
    put.method = "PUT";
    put.url = server.url("/f");
    put.body = std::make_shared<FailingBody>();
    EXPECT_THROW(client.perform(put), FileSystemError);

    // A body that ends before its declared length.
    class ShortBody final : public HttpBody {
    public:
        std::int64_t size() const override { return 10; }
        std::size_t read(char* b, std::size_t) override {
            if (done_)
                return 0;
            done_ = true;
            b[0] = 'x';
            return 1;
        }

    private:
        bool done_ = false;
    };
    put.body = std::make_shared<ShortBody>();
    EXPECT_THROW(client.perform(put), HttpClientError);

    HttpRequest get;
    get.url = server.url("/f");
    get.sink = [](const char*, std::size_t) { throw FileSystemError("Disk full", "/x", 28); };
    EXPECT_THROW(client.perform(get), FileSystemError);

    // The client is still usable afterwards.
    get.sink = {};
    EXPECT_EQ(client.perform(get).body, "payload");
}

TEST(HttpClientTest, BufferedBodiesAreBounded) {
    LoopbackServer server(
        [](const ReceivedRequest&) { return LoopbackServer::reply(200, std::string(5000, 'x')); });
    HttpClient client;
    HttpRequest request;
    request.url = server.url("/");
    request.maxBufferedBody = 4096;
    EXPECT_THROW(client.perform(request), HttpClientError);
}

TEST(HttpClientTest, CancellationStopsASilentServerWithinASecond) {
    LoopbackServer server([](const ReceivedRequest&) { return LoopbackServer::kStall; });
    HttpClient client;
    std::stop_source stop;
    HttpRequest request;
    request.url = server.url("/slow");
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop.request_stop();
    });
    const auto start = Clock::now();
    EXPECT_THROW(client.perform(request, stop.get_token()), CancelledError);
    const auto elapsed = Clock::now() - start;
    canceller.join();
    EXPECT_LT(elapsed, std::chrono::milliseconds(1300 + 300));

    // A token stopped beforehand sends nothing at all.
    EXPECT_THROW(client.perform(request, stop.get_token()), CancelledError);
}

TEST(HttpClientTest, CancellationStopsAnUploadInTheMiddle) {
    LoopbackServer server([](const ReceivedRequest&) { return LoopbackServer::reply(201, ""); });
    HttpClient client;
    std::stop_source stop;
    // Requests stop itself after the first chunk has been handed over.
    class StoppingBody final : public HttpBody {
    public:
        explicit StoppingBody(std::stop_source& s) : stop_(s) {}
        std::int64_t size() const override { return 64 << 20; }
        std::size_t read(char* b, std::size_t capacity) override {
            std::fill(b, b + capacity, 'z');
            stop_.request_stop();
            return capacity;
        }

    private:
        std::stop_source& stop_;
    };
    HttpRequest put;
    put.method = "PUT";
    put.url = server.url("/big");
    put.body = std::make_shared<StoppingBody>(stop);
    EXPECT_THROW(client.perform(put, stop.get_token()), CancelledError);
}

TEST(HttpClientTest, OverlappingRequestsFromManyThreads) {
    std::atomic<int> served{0};
    LoopbackServer server([&](const ReceivedRequest& r) {
        ++served;
        return LoopbackServer::reply(200, r.target);
    });
    HttpClient client;
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                HttpRequest r;
                r.url = server.url("/t" + std::to_string(t) + "/" + std::to_string(i));
                if (client.perform(r).body != "/t" + std::to_string(t) + "/" + std::to_string(i))
                    ++wrong;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(served, 80);
}

TEST(HttpClientTest, ObserverSeesEveryRequestAndCloseEndsTheClient) {
    LoopbackServer server([](const ReceivedRequest&) { return LoopbackServer::reply(204, ""); });
    std::vector<std::string> seen;
    HttpClientOptions options;
    options.observer = [&](const std::string& method, const std::string& url, long status) {
        seen.push_back(method + " " + url + " " + std::to_string(status));
    };
    HttpClient client(options);
    HttpRequest r;
    r.method = "DELETE";
    r.url = server.url("/gone");
    EXPECT_EQ(client.perform(r).status, 204);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "DELETE " + server.url("/gone") + " 204");

    client.close();
    EXPECT_THROW(client.perform(r), StateError);
}

TEST(HttpClientSlowTest, AServerThatStopsSendingTimesOut) {
    LoopbackServer server([](const ReceivedRequest&) { return LoopbackServer::kStall; });
    HttpClientOptions options;
    options.stallTimeout = std::chrono::seconds(2);
    HttpClient client(options);
    HttpRequest request;
    request.url = server.url("/stalled");
    const auto start = Clock::now();
    try {
        client.perform(request);
        FAIL() << "a silent server must time out";
    } catch (const SocketError& e) {
        EXPECT_NE(std::string(e.what()).find("SocketError: "), std::string::npos);
    }
    const auto elapsed = Clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(1500));
    EXPECT_LT(elapsed, std::chrono::seconds(6));
}

// A server that sends a second complete response after one body on a
// kept-alive connection: in the same packet as the first (libcurl drops the
// excess and the connection), or a moment later, while the connection rests
// in the pool. The next request must get its own reply either way.
TEST(HttpClientTest, AResponseNoRequestAskedForIsNeverTakenForTheNextOne) {
    for (const bool later : {false, true}) {
        SCOPED_TRACE(later ? "smuggled a moment later" : "smuggled with the body");
        LoopbackServer server(
            [&](const ReceivedRequest& r) {
                if (r.target == "/first") {
                    return LoopbackServer::keptAliveReply(200, "first") +
                           (later ? LoopbackServer::kPause : "") +
                           LoopbackServer::keptAliveReply(200, "smuggled");
                }
                return LoopbackServer::keptAliveReply(200, "second");
            },
            {.keepAlive = true});
        HttpClient client;
        HttpRequest request;
        request.url = server.url("/first");
        EXPECT_EQ(client.perform(request).body, "first");
        // On loopback, sent is arrived.
        while (server.repliesSent() < 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        request.url = server.url("/second");
        EXPECT_EQ(client.perform(request).body, "second");
        EXPECT_EQ(server.requests().size(), 2u);

        // The client goes on as before.
        request.url = server.url("/third");
        EXPECT_EQ(client.perform(request).body, "second");
    }
}

// A server that never answers "Expect: 100-continue" makes libcurl wait a
// second before every body. Bodies go out without the header (checked on
// the header rather than on the time), unless the request names it.
TEST(HttpClientTest, BodiesGoOutWithoutWaitingForContinue) {
    LoopbackServer server(
        [](const ReceivedRequest& r) {
            return LoopbackServer::keptAliveReply(200, std::to_string(r.body.size()));
        },
        {.keepAlive = true, .answerContinue = false});
    HttpClient client;
    for (const char* method : {"PUT", "PROPFIND", "POST"}) {
        for (const std::int64_t size : {std::int64_t{10}, std::int64_t{1} << 20}) {
            HttpRequest request;
            request.method = method;
            request.url = server.url("/f");
            request.body = std::make_shared<PatternBody>(size);
            EXPECT_EQ(client.perform(request).body, std::to_string(size));
        }
    }
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 6u);
    for (const ReceivedRequest& r : requests) {
        EXPECT_EQ(r.header("expect"), "") << r.method << " " << r.header("content-length");
    }

    HttpRequest asking;
    asking.method = "PUT";
    asking.url = server.url("/f");
    asking.headers.push_back({"Expect", "100-continue"});
    asking.body = std::make_shared<PatternBody>(5);
    EXPECT_EQ(client.perform(asking).body, "5");
    EXPECT_EQ(server.requests().back().header("expect"), "100-continue");
}

}  // namespace
}  // namespace wendlemark
