// An SFTP version 3 client on one SSH connection. Requests from any number of
// threads are queued to one I/O thread, the only user of the libssh session
// once the connection stands; it writes them as the channel window allows,
// hands each reply to the thread that waits for it, and sends the keep-alive.
// Many requests are in flight at once, so transfers are pipelined.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <unordered_map>

#include "sftp/sftp_packet.h"

namespace wendlemark {

class ConnectAttempt;
class SshConnection;

class SftpClient {
public:
    using Clock = std::chrono::steady_clock;

    struct Timing {
        // A request fails (and the connection with it) when the server has
        // sent nothing for this long while the request waited.
        std::chrono::milliseconds idleTimeout{60000};
        std::chrono::milliseconds keepAliveInterval{10000};
    };

    struct Reply {
        std::uint8_t type = 0;
        std::string body;  // the fields after the request id
    };

    // Runs the version exchange on the connection within the attempt's
    // deadline, then starts the I/O thread. Throws SocketError, CancelledError.
    static std::unique_ptr<SftpClient> start(std::unique_ptr<SshConnection> connection,
                                             Timing timing, const ConnectAttempt& attempt);

    SftpClient(const SftpClient&) = delete;
    SftpClient& operator=(const SftpClient&) = delete;
    ~SftpClient();

    // Waits up to `grace` for the clean-up requests of sendAndForget(), then
    // ends the connection. Every waiting request fails with SocketError.
    void shutdown(std::chrono::milliseconds grace);

    bool supportsPosixRename() const noexcept { return posixRename_; }
    // How many requests of one message type (kRead, kWrite, ...) were queued
    // on this connection so far.
    std::uint64_t requestsSent(std::uint8_t type) const;
    const std::string& endpoint() const noexcept { return endpoint_; }
    const std::string& cipher() const noexcept { return cipher_; }

    // Queues a request and answers its id. Throws SocketError once the
    // connection is broken or shut down.
    std::uint32_t send(SftpPacket packet);
    // send() for a write: first waits (CancelledError on stop) while the
    // writes of all transfers on this connection already in flight reach
    // writeWindow(). OpenSSH's sshd slows down sharply when many MiB of
    // writes queue up in it (it copies its whole buffer for every packet), so
    // the window starts small and grows only where the link holds the bytes
    // rather than the server: to twice the writes acknowledged per fastest
    // round trip seen on the connection, between the two bounds.
    std::uint32_t sendWrite(SftpPacket packet, std::stop_token stop);
    std::size_t writeWindow() const;
    static constexpr std::size_t kMinWriteWindow = 1024 * 1024;
    static constexpr std::size_t kMaxWriteWindow = 8 * 1024 * 1024;
    // Waits for the reply of a request sent with send(). Throws SocketError
    // (connection broken, or no progress for the idle time-out) and
    // CancelledError (the request is then abandoned).
    Reply wait(std::uint32_t id, std::stop_token stop);
    // The reply will not be waited for.
    void abandon(std::uint32_t id);
    Reply call(SftpPacket packet, std::stop_token stop);
    // A clean-up request whose reply does not matter (closing a handle,
    // removing a temporary file); shutdown() gives it a moment.
    void sendAndForget(SftpPacket packet);

    // Typed requests; a status reply other than success throws SftpStatusError
    // naming `path`.
    SftpAttributes stat(const std::string& path, std::stop_token stop);
    std::string open(const std::string& path, std::uint32_t flags, std::stop_token stop);
    std::string openDir(const std::string& path, std::stop_token stop);
    SftpAttributes fstat(const std::string& handle, const std::string& path, std::stop_token stop);
    void close(const std::string& handle, const std::string& path, std::stop_token stop);
    void closeQuietly(const std::string& handle);
    void mkdir(const std::string& path, std::stop_token stop);
    void remove(const std::string& path, std::stop_token stop);
    void rename(const std::string& from, const std::string& to, std::stop_token stop);
    void posixRename(const std::string& from, const std::string& to, std::stop_token stop);

    // Turns a reply into a status error unless it is the status "success".
    static void expectOk(const Reply& reply, const std::string& path);
    // Throws SftpStatusError for a status reply, SocketError for any type but `type`.
    static void expectType(const Reply& reply, std::uint8_t type, const std::string& path);

private:
    struct Slot {
        bool done = false;
        bool orphan = false;         // nobody waits for the reply
        bool cleanup = false;        // ... and shutdown() gives it a moment (counted in cleanups_)
        std::size_t writeBytes = 0;  // counted in writeBytesInFlight_
        Clock::time_point sentAt;
        Reply reply;
    };

    SftpClient(std::unique_ptr<SshConnection> connection, Timing timing);
    void run();
    void dispatch(std::string_view packet);
    void fail(std::exception_ptr error);                                      // with mutex_ held
    std::uint32_t enqueue(SftpPacket packet, std::size_t writeBytes);         // with mutex_ held
    void resizeWriteWindow(std::size_t acknowledged, Clock::time_point now);  // with mutex_ held
    void wake();

    std::unique_ptr<SshConnection> connection_;
    Timing timing_;
    std::string endpoint_;
    std::string cipher_;
    bool posixRename_ = false;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;

    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<std::string> outbound_;
    std::unordered_map<std::uint32_t, Slot> pending_;
    std::size_t cleanups_ = 0;
    std::size_t writeBytesInFlight_ = 0;
    std::size_t writeWindow_ = kMinWriteWindow;
    // The fastest reply seen, and the writes acknowledged since roundStart_.
    Clock::duration fastestReply_ = Clock::duration::max();
    Clock::time_point roundStart_;
    std::size_t roundBytes_ = 0;
    std::uint32_t nextId_ = 1;
    std::array<std::uint64_t, 256> sentByType_{};
    Clock::time_point lastReceive_;
    std::exception_ptr broken_;
    bool stopping_ = false;
    std::thread io_;
};

}  // namespace wendlemark
