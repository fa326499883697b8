/*
 * Decides at start-up whether this process runs on, and lets a later launch wake the one already
 * running. With the lock taken, claim() starts the local server; with it held elsewhere, it turns
 * client and sends one request line; on other errors it goes on without a guard. Both sides derive
 * the same socket name from the support folder. The client blocks until the answer or the
 * deadline, while the server side works through signals and so needs a running event loop.
 */
#include "single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <cerrno>
#include <utility>

#include "app/startup_log.h"

namespace wendlemark {
namespace {

constexpr char kLockFileName[] = "wendlemark.lock";
constexpr QByteArrayView kRaiseRequest = "raise\n";
constexpr QByteArrayView kRaiseAnswer = "raised\n";
// A request is one short line; anything longer is not ours.
constexpr qint64 kMaxRequestBytes = 64;

}  // namespace

SingleInstance::SingleInstance(QString supportDirectory, QObject* parent)
    : QObject(parent), supportDirectory_(std::move(supportDirectory)) {}

SingleInstance::~SingleInstance() {
    // Closing the descriptor gives up the lock; -1 means it was never taken.
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

QString SingleInstance::lockFilePath() const {
    return supportDirectory_ + u'/' + QLatin1String(kLockFileName);
}

QString SingleInstance::serverName() const {
    // Symbolic links are resolved so that two spellings of one folder give one name. A folder that
    // does not exist has no canonical path, hence the fallback.
    QString folder = QFileInfo(supportDirectory_).canonicalFilePath();
    if (folder.isEmpty())
        folder = QDir::cleanPath(QDir(supportDirectory_).absolutePath());
    // The first 16 of 64 hex digits keep the name short, as a Unix socket path has a small fixed
    // limit.
    const QByteArray digest =
        QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    // The runtime folder is the user's own (0700), so no other user can
    // take the name or hear the requests.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
           QStringLiteral("/wendlemark-") + QString::fromLatin1(digest);
}

SingleInstance::Claim SingleInstance::claim(std::function<void()> onRaise) {
    onRaise_ = std::move(onRaise);
    const QByteArray path = QFile::encodeName(lockFilePath());
    // O_CLOEXEC keeps programs started from here from inheriting the descriptor, which would hold
    // the lock after this process ends.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        qCWarning(lcStartup).noquote() << "No single-instance lock at" << lockFilePath() << "("
                                       << qt_error_string(error) << "); starting unguarded";
        return Claim::unguarded;
    }
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked == 0) {
        lockFd_ = fd;
        listen();
        return Claim::first;
    }
    // Saved first, since close() may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (error != EWOULDBLOCK) {
        qCWarning(lcStartup).noquote() << "No single-instance lock at" << lockFilePath() << "("
                                       << qt_error_string(error) << "); starting unguarded";
        return Claim::unguarded;
    }
    return askRunningInstance();
}

void SingleInstance::listen() {
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by a killed instance is ours to replace: we hold
    // the lock now.
    QLocalServer::removeServer(serverName());
    // Without a server this is still the first instance; later launches then end as
    // otherUnreachable.
    if (!server_->listen(serverName())) {
        qCWarning(lcStartup).noquote()
            << "Later launches cannot reach this one:" << server_->errorString();
        server_.reset();
        return;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::answer);
}

void SingleInstance::answer() {
    // One signal may stand for several waiting connections.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            // A request can arrive in pieces, so up to 64 bytes without a newline just wait for
            // more; a 65th drops the connection.
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxRequestBytes)
                    socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(kMaxRequestBytes);
            if (line == kRaiseRequest) {
                qCInfo(lcStartup) << "A later launch asks for the window";
                if (onRaise_)
                    onRaise_();
                // Sent after the callback returns, so the answer means it has run.
                socket->write(kRaiseAnswer.data(), kRaiseAnswer.size());
                socket->flush();
            }
            socket->disconnectFromServer();
        });
    }
}

SingleInstance::Claim SingleInstance::askRunningInstance() const {
    // The running instance may hold the lock a moment before it listens.
    const QDeadlineTimer deadline(kAnswerTimeoutMs);
    // Only a failed connection is tried again, about 100 times at most (5000 ms at 50 ms each).
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(serverName());
        if (!socket.waitForConnected(int(std::max<qint64>(1, deadline.remainingTime())))) {
            QThread::msleep(50);
            continue;
        }
        socket.write(kRaiseRequest.data(), kRaiseRequest.size());
        socket.waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime())));
        QByteArray reply;
        while (!reply.endsWith('\n') && !deadline.hasExpired() &&
               socket.state() == QLocalSocket::ConnectedState) {
            if (socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
                reply += socket.read(kMaxRequestBytes);
        }
        // The server disconnects right after answering, which can end the loop with the reply
        // still buffered.
        reply += socket.readAll();
        if (reply == kRaiseAnswer)
            return Claim::raisedOther;
        break;
    }
    return Claim::otherUnreachable;
}

}  // namespace wendlemark
