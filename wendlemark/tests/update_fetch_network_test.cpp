// The update check's HTTPS fetch against a real TLS server on 127.0.0.1 with
// a certificate made for the test, and the service over it.
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpServer>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "data/memory_secrets_backend.h"
#include "https_test_server.h"
#include "services/update/update_service.h"
#include "tests/wait_for.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

using namespace std::chrono_literals;
using testkit::TestHttpReply;
using testkit::TestHttpsServer;
using testkit::waitFor;

// A valid manifest for the platform the test runs on, so the service finds an entry wherever the
// tests are built. The checksum only needs the right form, 64 hexadecimal digits.
std::string manifest(const std::string& version) {
    return R"({"version":")" + version +
           R"(","notesUrl":"https://example.invalid/notes","platforms":{")" +
           std::string(platformKey()) +
           R"(":{"url":"https://example.invalid/installer","sha256":")" + std::string(64, '0') +
           R"("}}})";
}

// Trust in the test server's certificate alone; with `shortLimits` waiting
// for the response and for the body takes a moment, else every limit is long
// enough for a loaded machine.
ManifestFetchSettings testSettings(const TestHttpsServer& server, bool shortLimits = false) {
    ManifestFetchSettings settings;
    settings.openTimeout = 10s;
    // openTimeout stays at 10 seconds in both modes, because the connection and its TLS handshake
    // have to succeed before a slow response or a stalled body can be tested.
    settings.responseTimeout = shortLimits ? 300ms : 10s;
    settings.bodyStallTimeout = shortLimits ? 300ms : 10s;
    settings.trustedCertificates = server.trustedCertificates();
    return settings;
}

// The fetch's text, or "error: <text form>".
std::string outcome(const QUrl& url, const ManifestFetchSettings& settings) {
    // Turns a failure into text, so that one table can hold expected bodies and expected errors
    // side by side.
    try {
        return waitFor(UpdateService::fetchManifest(url, settings));
    } catch (const std::exception& e) {
        return "error: " + errorText(e);
    }
}

TestHttpReply ok(const QByteArray& body) {
    return TestHttpReply{.status = 200, .body = body};
}

// The location may be a full address or just a path; the server's routes below use both.
TestHttpReply redirect(int status, const QByteArray& location) {
    return TestHttpReply{.status = status, .headers = {{"Location", location}}};
}

TEST(UpdateFetchTest, AnswersAndFailuresOfTheServer) {
    // 2 << 20 is 2,097,152 bytes, which is refused, while the 1,048,576 bytes of atLimit must come
    // back whole. Both are declared before the server because its handler refers to them.
    const QByteArray big(2 << 20, 'x');
    const QByteArray atLimit(1 << 20, ' ');
    TestHttpsServer server([&](const QByteArray& path) -> TestHttpReply {
        if (path == "/latest.json")
            return ok(QByteArray::fromStdString(manifest("1.5.0")));
        if (path == "/utf8")
            return ok("{\"name\":\"Z\xC3\xBCrich\"}");
        if (path == "/missing")
            return TestHttpReply{.status = 404, .body = "not here"};
        if (path == "/error")
            return TestHttpReply{.status = 500};
        if (path == "/no-content")
            return TestHttpReply{.status = 204};
        if (path == "/big")
            return ok(big);
        // A chunked reply does not announce its length, so the limit has to hold while the body is
        // being read.
        if (path == "/big-chunked")
            return TestHttpReply{.body = big, .mode = TestHttpReply::Mode::chunked};
        if (path == "/at-limit")
            return TestHttpReply{.body = atLimit, .mode = TestHttpReply::Mode::chunked};
        if (path == "/latin1")
            return ok("{\"name\":\"Z\xFCrich\"}");
        // Sends no response, which runs into the limit for the response.
        if (path == "/silent")
            return TestHttpReply{.mode = TestHttpReply::Mode::silent};
        // Sends the start of a body and then nothing more, which runs into the limit for a stalled
        // body and not the one for the response.
        if (path == "/stall")
            return TestHttpReply{.body = "{\"version\"", .mode = TestHttpReply::Mode::stall};
        // The expected error is the one for a redirect that leaves HTTPS, so the target is refused
        // for its address and not because a connection to it failed.
        if (path == "/to-http")
            return redirect(302, "http://127.0.0.1:9/latest.json");
        if (path == "/to-https")
            return redirect(301, "/hop/1");
        // Counts upwards from the number after "/hop/": /to-https leads to 1, then 2, 3, 4 and 5,
        // where the body "hopped 5" ends the chain after exactly five redirects.
        if (path.startsWith("/hop/")) {
            const int n = path.mid(5).toInt();
            if (n >= 5)
                return ok("hopped " + QByteArray::number(n));
            return redirect(307, "/hop/" + QByteArray::number(n + 1));
        }
        // Redirects to itself without end, so that only the limit on redirects can stop the fetch.
        if (path == "/loop")
            return redirect(302, "/loop");
        // The target is HTTPS but carries a user name, and it is refused with the same message as
        // a plain HTTP target.
        if (path == "/to-user")
            return redirect(302, "https://user@127.0.0.1/latest.json");
        return TestHttpReply{.status = 404};
    });
    struct Case {
        const char* path;
        std::string expected;
        // True only for the two rows that wait for a timeout. The others keep the long limits, so
        // a slow machine does not turn them into timeouts.
        bool shortLimits = false;
    };
    const std::string tooLarge = "error: Exception: " + std::string(update_messages::kTooLarge);
    const std::vector<Case> cases = {
        {"/latest.json", manifest("1.5.0")},
        {"/utf8", "{\"name\":\"Z\xC3\xBCrich\"}"},
        {"/at-limit", atLimit.toStdString()},
        {"/missing", "error: Exception: Unexpected update manifest response"},
        {"/error", "error: Exception: Unexpected update manifest response"},
        {"/no-content", "error: Exception: Unexpected update manifest response"},
        {"/big", tooLarge},
        {"/big-chunked", tooLarge},
        {"/latin1", "error: FormatException: " + std::string(update_messages::kNotUtf8)},
        {"/silent", "error: SocketError: " + std::string(update_messages::kResponseTimedOut), true},
        {"/stall", "error: SocketError: " + std::string(update_messages::kBodyStalled), true},
        {"/to-http", "error: Exception: " + std::string(update_messages::kRedirectNotHttps)},
        {"/to-user", "error: Exception: " + std::string(update_messages::kRedirectNotHttps)},
        {"/to-https", "hopped 5"},
        {"/loop", "error: Exception: " + std::string(update_messages::kTooManyRedirects)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string got = outcome(server.url(c.path), testSettings(server, c.shortLimits));
        // EXPECT_EQ would print both texts on a mismatch, which can be a megabyte or more. Long
        // texts are therefore compared as a whole, with only their size and first 80 bytes
        // reported.
        if (got.size() > 200 || c.expected.size() > 200)
            EXPECT_TRUE(got == c.expected) << got.size() << " bytes: " << got.substr(0, 80);
        else
            EXPECT_EQ(got, c.expected);
    }
    // /to-https: the first hop and five redirects; /loop: one more than allowed.
    const auto count = [&](const QByteArray& prefix) {
        return std::count_if(server.requests().begin(), server.requests().end(),
                             [&](const QByteArray& p) { return p.startsWith(prefix); });
    };
    // The requests are /hop/1 to /hop/5. /to-https itself does not match the prefix.
    EXPECT_EQ(count("/hop/"), 5);
    // The first request and five followed redirects; the sixth answer redirects again and ends the
    // fetch.
    EXPECT_EQ(count("/loop"), 6);
}

TEST(UpdateFetchTest, TheServerMustBeTrusted) {
    TestHttpsServer server([](const QByteArray&) { return ok("{}"); });
    ManifestFetchSettings settings = testSettings(server);
    // Shows first that server and settings work together, so the failures below come from the
    // changed certificates. The fetch does not interpret the body, so "{}" is returned as it is.
    EXPECT_EQ(outcome(server.url("/latest.json"), settings), "{}");

    // Another certificate authority, not the server's.
    settings.trustedCertificates = QList<QSslCertificate>{testkit::makeIdentity().certificate};
    const std::string untrusted = outcome(server.url("/latest.json"), settings);
    // Only the start is compared, because the rest of the text comes from the TLS library.
    EXPECT_EQ(untrusted.rfind("error: SocketError: SSL handshake failed", 0), 0u) << untrusted;

    // The name must match too: a trusted certificate for another name.
    TestHttpsServer misnamed([](const QByteArray&) { return ok("{}"); },
                             testkit::makeIdentity("DNS:example.invalid"));
    // The certificate itself is trusted here, which leaves the name as the one reason for the
    // handshake to fail.
    settings.trustedCertificates = misnamed.trustedCertificates();
    const std::string mismatch = outcome(misnamed.url("/latest.json"), settings);
    EXPECT_EQ(mismatch.rfind("error: SocketError: SSL handshake failed", 0), 0u) << mismatch;
}

TEST(UpdateFetchTest, OpeningHasItsOwnTimeLimit) {
    // Accepts connections (the kernel does) but never answers the handshake.
    QTcpServer mute;
    // Port 0 lets the system choose a free port, which serverPort() reports afterwards.
    ASSERT_TRUE(mute.listen(QHostAddress::LocalHost, 0));
    ManifestFetchSettings settings;
    // Only the opening limit is shortened, since the handshake never completes and the later
    // limits are not reached.
    settings.openTimeout = 300ms;
    settings.trustedCertificates = QList<QSslCertificate>{};
    const QUrl url(QStringLiteral("https://127.0.0.1:%1/latest.json").arg(mute.serverPort()));
    EXPECT_EQ(outcome(url, settings),
              "error: SocketError: " + std::string(update_messages::kOpenTimedOut));

    // A port that refuses at once fails at once, with the network's own text.
    const quint16 closed = mute.serverPort();
    mute.close();
    const std::string refused =
        outcome(QUrl(QStringLiteral("https://127.0.0.1:%1/latest.json").arg(closed)), settings);
    // The text after the prefix depends on the platform's network layer and is left open.
    EXPECT_EQ(refused.rfind("error: SocketError: ", 0), 0u) << refused;
    testkit::flushNetworkEvents();
}

// The service over the real fetch.
class UpdateServiceOverHttpsTest : public ::testing::Test {
protected:
    // Each call builds a new service over the same backend, so the stored time of the last check
    // carries over from one service to the next. The clock stands still at 2024-05-01T09:30:00Z.
    std::unique_ptr<UpdateService> service(const QString& path, bool shortLimits = false) {
        UpdateServiceOptions options;
        options.fetchSettings = testSettings(server, shortLimits);
        options.clock = [] { return std::chrono::system_clock::time_point(1714555800s); };
        return std::make_unique<UpdateService>(server.url(path),
                                               UpdateService::lastCheckReader(backend),
                                               UpdateService::lastCheckWriter(backend), options);
    }

    std::shared_ptr<MemorySecretsBackend> backend = std::make_shared<MemorySecretsBackend>();
    TestHttpsServer server{[](const QByteArray& path) -> TestHttpReply {
        if (path == "/latest.json")
            return ok(QByteArray::fromStdString(manifest("1.5.0")));
        if (path == "/slow.json")
            return TestHttpReply{.mode = TestHttpReply::Mode::silent};
        return TestHttpReply{.status = 404};
    }};
};

TEST_F(UpdateServiceOverHttpsTest, FindsTheRelease) {
    // The temporary service lives until the end of the full expression, so the wait has to be part
    // of it: destroying a service cancels its waiting checks.
    const auto release = waitFor(service("/latest.json")->check("1.4.0", true));
    ASSERT_TRUE(release.has_value());
    EXPECT_EQ(release->version.text(), "1.5.0");
    EXPECT_EQ(release->notesUrl.toString(), "https://example.invalid/notes");
    // The manifest names the running version, so there is nothing to offer. The check is forced,
    // so the result cannot come from the daily gate.
    EXPECT_FALSE(waitFor(service("/latest.json")->check("1.5.0", true)).has_value());
}

TEST_F(UpdateServiceOverHttpsTest, FailuresComeOutAsTheCallerExpects) {
    for (const QString path : {"/missing.json", "/slow.json"}) {
        SCOPED_TRACE(path.toStdString());
        // A new backend holds no last-check time, which makes the automatic check below due in
        // each round.
        backend = std::make_shared<MemorySecretsBackend>();
        // Short limits, because /slow.json never answers and each of the two checks has to wait
        // for the timeout.
        auto s = service(path, true);
        // A forced check reports the failure to its caller, while the automatic one on the next
        // line hides the same failure behind an empty result.
        EXPECT_THROW(waitFor(s->check("1.4.0", true)), UpdateCheckException);
        EXPECT_FALSE(waitFor(s->check("1.4.0")).has_value());
        // The time is recorded although the fetch failed, so a broken server is not asked again at
        // each automatic check.
        EXPECT_EQ(backend->item(std::string(kLastAutomaticCheckItemKey)),
                  "2024-05-01T09:30:00.000Z");
    }
}

TEST_F(UpdateServiceOverHttpsTest, ConcurrentAutomaticChecksShareOneFetch) {
    auto s = service("/latest.json");
    std::vector<QFuture<std::optional<ReleaseInfo>>> checks;
    // All four are started before the first is waited for, so they overlap. A check started after
    // the others had finished would find the gate closed and return nothing.
    for (int i = 0; i < 4; ++i)
        checks.push_back(s->check("1.4.0"));
    for (auto& check : checks) {
        const auto release = waitFor(check);
        ASSERT_TRUE(release.has_value());
        EXPECT_EQ(release->version.text(), "1.5.0");
    }
    // Counted at the server, so this covers the requests really sent and not just the results.
    EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
}  // namespace wendlemark
