// A small HTTPS server on 127.0.0.1 for the update check's tests: a
// certificate made when the server starts, one answer per request chosen by
// a handler, and the misbehaviours a real server can show (no answer, a body
// that stops arriving). It runs on the thread that creates it and serves
// while that thread's event loop runs (testkit::waitFor spins one).
#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QUrl>
#include <functional>
#include <utility>
#include <vector>

namespace wendlemark::testkit {

// A self-signed certificate and its key, made now, for the names of
// `subjectAltName` (OpenSSL's form: "IP:127.0.0.1", "DNS:example.invalid").
struct TlsIdentity {
    QSslCertificate certificate;
    QSslKey key;
};
TlsIdentity makeIdentity(const char* subjectAltName = "IP:127.0.0.1");

struct TestHttpReply {
    enum class Mode {
        complete,  // headers with Content-Length, the body, then close
        chunked,   // the body in chunked encoding (no Content-Length), then close
        silent,    // read the request and never answer
        stall,     // headers announcing 100 bytes more than `body`, the body, then nothing
    };
    int status = 200;
    std::vector<std::pair<QByteArray, QByteArray>> headers = {};
    QByteArray body = {};
    Mode mode = Mode::complete;
};

// Runs what the event loop still holds, deferred deletes included, and waits
// until every network manager's worker thread has ended: a fetch that has
// ended deletes its manager only from the event loop, and the manager's
// thread frees its TLS state only as it ends, which a test process may not
// wait for before it exits (the leak checker would see that state).
void flushNetworkEvents();

class TestHttpsServer {
public:
    // The handler answers each request by its path (with the query).
    using Handler = std::function<TestHttpReply(const QByteArray& path)>;

    explicit TestHttpsServer(Handler handler, TlsIdentity identity = makeIdentity());
    ~TestHttpsServer();
    TestHttpsServer(const TestHttpsServer&) = delete;
    TestHttpsServer& operator=(const TestHttpsServer&) = delete;

    // https://127.0.0.1:<port><path>
    QUrl url(const QString& path) const;
    quint16 port() const { return server_.serverPort(); }
    // What a client must trust to accept this server.
    QList<QSslCertificate> trustedCertificates() const { return {identity_.certificate}; }
    // Requests answered or read so far, by path, in arrival order.
    const std::vector<QByteArray>& requests() const { return requests_; }

private:
    void serve(QSslSocket* socket);

    Handler handler_;
    TlsIdentity identity_;
    QSslServer server_;
    std::vector<QByteArray> requests_;
};

}  // namespace wendlemark::testkit
