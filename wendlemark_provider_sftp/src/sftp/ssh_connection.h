// One SSH connection with an open channel on the "sftp" subsystem: TCP
// connect, key exchange, host-key check, authentication and channel set-up,
// all with a deadline and a cancel check. The session is left non-blocking;
// afterwards only one thread at a time may use it.
#pragma once

#include <libssh/libssh.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace wendlemark {

class KnownHostsStore;
class SftpConfig;
class SshPrivateKey;

// The deadline and cancel check of one connection attempt.
class ConnectAttempt {
public:
    using Clock = std::chrono::steady_clock;
    // Answers true when the attempt should give up (CancelledError).
    using CancelCheck = std::function<bool()>;

    ConnectAttempt(std::string endpoint, std::chrono::milliseconds timeout, CancelCheck cancelled);

    // Throws CancelledError, or SocketError once the deadline has passed;
    // answers the time left.
    std::chrono::milliseconds check() const;
    // check(), capped to the length of one short wait.
    std::chrono::milliseconds slice() const;
    std::chrono::milliseconds timeout() const noexcept { return timeout_; }

private:
    std::string endpoint_;
    std::chrono::milliseconds timeout_;
    Clock::time_point deadline_;
    CancelCheck cancelled_;
};

// The host key a connection may take: the store's, or the one the user has
// just confirmed for this host and port.
struct HostKeyTrust {
    const KnownHostsStore& store;
    // The SHA-256 fingerprint ("SHA256:...") of a key the user trusts for the
    // server: when the server shows this key and the store holds another
    // one or none, the store takes it as the host's one key.
    std::optional<std::string> acceptedSha256;
};

class SshConnection {
public:
    // Throws SocketError (unreachable, broken, timed out, refused channel),
    // SshHostKeyError (before any credential is sent), SshAuthError,
    // FileSystemError (the known-hosts file), CancelledError.
    static std::unique_ptr<SshConnection> open(const SftpConfig& config, const HostKeyTrust& trust,
                                               const SshPrivateKey* key,
                                               const ConnectAttempt& attempt);
    // Connects, exchanges keys and checks the server's host key as open()
    // does (a confirmed key goes into the store), then disconnects: no user
    // name and no credential are sent. Throws as open() does, but never
    // SshAuthError.
    static void checkHostKey(const std::string& host, int port, const HostKeyTrust& trust,
                             const ConnectAttempt& attempt);
    static std::string endpointOf(const SftpConfig& config);

    SshConnection(const SshConnection&) = delete;
    SshConnection& operator=(const SshConnection&) = delete;
    ~SshConnection();

    ssh_session session() const noexcept { return session_; }
    ssh_channel channel() const noexcept { return channel_; }
    // "host:port", for messages.
    const std::string& endpoint() const noexcept { return endpoint_; }
    // The negotiated cipher from client to server.
    std::string cipher() const;

    // Waits at most `timeout` for the socket to become readable (or writable
    // too when `wantWrite`); also returns early when `wakeFd` (if >= 0) is readable.
    // Answers whether `wakeFd` was readable.
    bool waitSocket(std::chrono::milliseconds timeout, bool wantWrite, int wakeFd = -1) const;

private:
    SshConnection() = default;
    // TCP, key exchange and the host-key check; `username` empty: none set.
    static std::unique_ptr<SshConnection> handshake(const std::string& host, int port,
                                                    const std::string& username,
                                                    const HostKeyTrust& trust,
                                                    const ConnectAttempt& attempt);
    ssh_session session_ = nullptr;
    ssh_channel channel_ = nullptr;
    // The TCP socket handed to libssh, which does not close it; the inode
    // tells it apart from a later socket that might reuse the number.
    int fd_ = -1;
    unsigned long long fdInode_ = 0;
    std::string endpoint_;
};

}  // namespace wendlemark
