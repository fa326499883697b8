// One running application per application-support folder: the first launch
// holds a lock on a file there and listens on a local socket; a later launch
// finds the lock held and asks the running one, over that socket, to show
// and raise its window. The lock is the kernel's (flock), so it goes with
// the process that held it, killed or not, and taking it writes nothing:
// no file content to flush to the disk while the program starts.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;

namespace wendlemark {

class SingleInstance final : public QObject {
    Q_OBJECT

public:
    enum class Claim {
        // This process is the running instance: it holds the lock.
        first,
        // Another instance holds the lock and was asked to raise its window.
        raisedOther,
        // Another instance holds the lock but did not answer.
        otherUnreachable,
        // No lock could be made (the folder cannot be written); nothing
        // keeps a second instance out.
        unguarded,
    };

    // How long a later launch waits for the running one to answer.
    static constexpr int kAnswerTimeoutMs = 5000;

    // `supportDirectory` must exist for the lock to be made.
    explicit SingleInstance(QString supportDirectory, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock, or asks the instance that holds it to raise itself.
    // Once `first`, requests from later launches call `onRaise` on the main
    // thread.
    Claim claim(std::function<void()> onRaise);

    QString lockFilePath() const;
    // The socket's name: per user (in the runtime folder) and per support
    // folder, so that two application-support folders run side by side.
    QString serverName() const;

private:
    Claim askRunningInstance() const;
    void listen();
    void answer();

    QString supportDirectory_;
    int lockFd_ = -1;
    std::unique_ptr<QLocalServer> server_;
    std::function<void()> onRaise_;
};

}  // namespace wendlemark
