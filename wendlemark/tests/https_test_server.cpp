/*
 * Runs a loopback HTTPS server with a throwaway self-signed certificate and answers from a
 * handler. makeIdentity builds the key and certificate with OpenSSL and carries them into Qt as
 * PEM; the constructor puts them into the TLS configuration before it listens. Accepted sockets go
 * to serve, which gathers the request head, records its path, asks the handler and writes the
 * reply in the form its mode asks for. All of this happens in signal handlers, so nothing is
 * served unless the creating thread's event loop runs. flushNetworkEvents, also run by the
 * destructor, drains pending deletions and waits for network threads.
 */
#include "https_test_server.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThread>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace wendlemark::testkit {
namespace {

// The free function is part of the deleter's type, so the smart pointers stay one pointer wide. It
// must return void, which is why BioPtr uses BIO_free_all and not BIO_free, which returns int.
template <typename T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Freer<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Freer<BIO, BIO_free_all>>;
using ExtPtr = std::unique_ptr<X509_EXTENSION, Freer<X509_EXTENSION, X509_EXTENSION_free>>;

void require(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(std::string("making the test certificate failed at ") + what);
}

// The writer must return 1, as OpenSSL's PEM writers do on success. BIO_get_mem_data only lends a
// pointer into the BIO, so the bytes are copied into the QByteArray before bio frees them on
// return.
QByteArray pemOf(const std::function<int(BIO*)>& write) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    require(bio && write(bio.get()) == 1, "PEM");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, static_cast<qsizetype>(size));
}

QByteArray statusLine(int status) {
    return "HTTP/1.1 " + QByteArray::number(status) + " Test\r\n";
}

}  // namespace

TlsIdentity makeIdentity(const char* subjectAltName) {
    KeyPtr key(EVP_EC_gen("P-256"));
    require(key != nullptr, "key");
    CertPtr cert(X509_new());
    require(cert != nullptr, "certificate");
    // X.509 counts versions from zero: 2 means v3, the version that may carry extensions such as
    // subjectAltName.
    require(X509_set_version(cert.get(), 2) == 1, "version");
    require(ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1) == 1, "serial");
    // Valid from an hour ago until a day ahead, in seconds from now, so a small clock difference
    // does not make the certificate look not yet valid.
    require(X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) != nullptr, "notBefore");
    require(X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400) != nullptr, "notAfter");
    require(X509_set_pubkey(cert.get(), key.get()) == 1, "public key");
    // This pointer belongs to the certificate and must not be freed; adding the entry changes the
    // subject in place. Using the same name as issuer is what makes the certificate self-issued.
    X509_NAME* name = X509_get_subject_name(cert.get());
    require(X509_NAME_add_entry_by_txt(
                name, "CN", MBSTRING_ASC,
                reinterpret_cast<const unsigned char*>("Wendlemark test server"), -1, -1, 0) == 1,
            "subject");
    require(X509_set_issuer_name(cert.get(), name) == 1, "issuer");
    X509V3_CTX ctx;
    // ctx starts uninitialised. This clears its configuration database pointer, and the next call
    // names the certificate as both issuer and subject.
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
    ExtPtr san(X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, subjectAltName));
    // X509_add_ext stores a copy, so san still owns and frees its own extension.
    require(san && X509_add_ext(cert.get(), san.get(), -1) == 1, "subjectAltName");
    // Signing comes last because the signature covers every field set above; a later change would
    // invalidate it. X509_sign returns the signature's length, hence the test for more than 0 and
    // not for 1.
    require(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "signature");

    const QByteArray certPem = pemOf([&](BIO* b) { return PEM_write_bio_X509(b, cert.get()); });
    const QByteArray keyPem = pemOf([&](BIO* b) {
        return PEM_write_bio_PrivateKey(b, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    TlsIdentity identity{QSslCertificate(certPem, QSsl::Pem), QSslKey(keyPem, QSsl::Ec, QSsl::Pem)};
    require(!identity.certificate.isNull() && !identity.key.isNull(), "loading into Qt");
    return identity;
}

namespace {

// Whether a network manager's worker thread is still on its way out. Qt
// names it, and the kernel shows the name; the thread leaves the list only
// once it has fully ended, OpenSSL's per-thread state freed with it.
bool networkThreadAlive() {
    std::error_code ec;
    // With ec given, a directory that cannot be opened yields an empty loop and the answer false.
    // A thread that ends between the listing and the read leaves name empty, which does not match.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        // Linux keeps at most 15 characters of a thread name, so only a prefix is compared; these
        // 14 characters fit.
        if (name.rfind("QNetworkAccess", 0) == 0)
            return true;
    }
    return false;
}

}  // namespace

void flushNetworkEvents() {
    // processEvents alone may leave deferred deletes queued, so they are sent explicitly. Several
    // rounds let a deletion that posts further events have those handled too.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QElapsedTimer waited;
    waited.start();
    // The wait ends after about 5 seconds even if a thread is still there, so a manager that is
    // still in use delays the caller but does not hang it. Events keep running meanwhile, since a
    // manager's deletion may itself be waiting in the queue.
    while (networkThreadAlive() && waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(2);
    }
}

// The flush runs in the destructor's body, while the handler, the server and the request list
// still exist for any socket signal it delivers.
TestHttpsServer::~TestHttpsServer() {
    flushNetworkEvents();
}

TestHttpsServer::TestHttpsServer(Handler handler, TlsIdentity identity)
    : handler_(std::move(handler)), identity_(std::move(identity)) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(identity_.certificate);
    tls.setPrivateKey(identity_.key);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);  // clients need no certificate
    server_.setSslConfiguration(tls);
    // Port 0 lets the system pick a free port, so servers can run side by side; port() reads the
    // chosen one.
    if (!server_.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("the HTTPS test server cannot listen on 127.0.0.1");
    QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, &server_, [this] {
        // One signal can stand for several waiting connections, so the queue is emptied each time.
        // The cast holds because QSslServer queues QSslSocket objects.
        while (QTcpSocket* socket = server_.nextPendingConnection())
            serve(static_cast<QSslSocket*>(socket));
    });
}

QUrl TestHttpsServer::url(const QString& path) const {
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(port()).arg(path));
}

void TestHttpsServer::serve(QSslSocket* socket) {
    socket->setParent(&server_);  // lives until the server goes, whatever it does
    // A request head may arrive in several pieces. The buffer is shared with the lambda and so
    // lives as long as the connection, keeping the bytes until the blank line is seen.
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer] {
        buffer->append(socket->readAll());
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // "GET /path HTTP/1.1"
        const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
        const QByteArray path = requestLine.size() >= 2 ? requestLine[1] : QByteArray();
        buffer->remove(0, end + 4);
        // Recorded before the handler runs, so requests() also counts silent requests and the
        // handler can already see its own.
        requests_.push_back(path);
        const TestHttpReply reply = handler_(path);
        if (reply.mode == TestHttpReply::Mode::silent)
            return;

        QByteArray out = statusLine(reply.status);
        for (const auto& [name, value] : reply.headers)
            out += name + ": " + value + "\r\n";
        out += "Connection: close\r\n";
        switch (reply.mode) {
            case TestHttpReply::Mode::complete:
                out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n";
                out += reply.body;
                break;
            case TestHttpReply::Mode::chunked:
                out += "Transfer-Encoding: chunked\r\n\r\n";
                // Each chunk is preceded by its size in hexadecimal: a body of 70000 bytes goes
                // out as 10000 (65536 bytes) and 1170 (4464 bytes). An empty body skips the loop
                // and sends only the closing zero chunk.
                for (qsizetype at = 0; at < reply.body.size(); at += 64 * 1024) {
                    const QByteArray chunk = reply.body.mid(at, 64 * 1024);
                    out += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
                }
                out += "0\r\n\r\n";
                break;
            case TestHttpReply::Mode::stall:
                // A body of 20 bytes is announced as 120. Returning without disconnecting keeps
                // the socket open, so the client goes on waiting for the rest instead of seeing an
                // early close.
                out +=
                    "Content-Length: " + QByteArray::number(reply.body.size() + 100) + "\r\n\r\n";
                out += reply.body;
                socket->write(out);
                return;  // and nothing more
            case TestHttpReply::Mode::silent:
                break;
        }
        socket->write(out);
        socket->disconnectFromHost();  // after what is written has gone
    });
}

}  // namespace wendlemark::testkit
