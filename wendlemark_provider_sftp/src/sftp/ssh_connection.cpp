#include "sftp/ssh_connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string_view>

#include "sftp/known_hosts_store.h"
#include "sftp/sftp_config.h"
#include "sftp/sftp_errors.h"
#include "sftp/ssh_private_key.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

using Clock = ConnectAttempt::Clock;

// AES-GCM first: with AES-NI it costs the least per byte, and one SSH
// connection carries every transfer of a run.
constexpr const char* kCiphers =
    "aes128-gcm@openssh.com,aes256-gcm@openssh.com,chacha20-poly1305@openssh.com,"
    "aes256-ctr,aes192-ctr,aes128-ctr";

void initLibssh() {
    static std::once_flag once;
    std::call_once(once, [] { ssh_init(); });
}

bool pollFd(int fd, short events, std::chrono::milliseconds timeout) {
    pollfd p{fd, events, 0};
    const int rc = ::poll(&p, 1, static_cast<int>(timeout.count()));
    return rc > 0;
}

// A TCP connection whose connect can be abandoned; libssh takes over the
// socket afterwards.
int connectTcp(const SftpConfig& config, const std::string& endpoint,
               const ConnectAttempt& attempt) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(config.port());
    if (config.port() < 1 || config.port() > 65535) {
        throw SocketError("Cannot connect to " + endpoint + ": the port must be 1 to 65535");
    }
    const int gai = ::getaddrinfo(config.host().c_str(), port.c_str(), &hints, &found);
    if (gai != 0) {
        throw SocketError("Failed host lookup: '" + config.host() + "' (" + ::gai_strerror(gai) +
                          ")");
    }
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, &::freeaddrinfo);
    int lastErrno = ECONNREFUSED;
    for (addrinfo* ai = found; ai != nullptr; ai = ai->ai_next) {
        const int fd = ::socket(ai->ai_family, ai->ai_socktype, ai->ai_protocol);
        if (fd < 0) {
            lastErrno = errno;
            continue;
        }
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        int rc = ::connect(fd, ai->ai_addr, ai->ai_addrlen);
        if (rc != 0 && errno == EINPROGRESS) {
            try {
                while (!pollFd(fd, POLLOUT,
                               std::min(attempt.check(), std::chrono::milliseconds(100)))) {
                }
            } catch (...) {
                ::close(fd);
                throw;
            }
            int soError = 0;
            socklen_t len = sizeof soError;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
            rc = soError == 0 ? 0 : -1;
            errno = soError;
        }
        if (rc == 0) {
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            return fd;
        }
        lastErrno = errno;
        ::close(fd);
    }
    throw SocketError("Cannot connect to " + endpoint + ": " + std::strerror(lastErrno) +
                      " (OS Error: errno = " + std::to_string(lastErrno) + ")");
}

std::string sshError(ssh_session session) {
    const char* text = ssh_get_error(session);
    return text && *text ? text : "unknown SSH error";
}

std::string fingerprintOf(ssh_session session) {
    ssh_key key = nullptr;
    if (ssh_get_server_publickey(session, &key) != SSH_OK)
        return "(unknown key)";
    unsigned char* hash = nullptr;
    size_t hashLen = 0;
    std::string out = "(unknown key)";
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &hashLen) == 0) {
        char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, hashLen);
        if (text) {
            out = text;
            ssh_string_free_char(text);
        }
        ssh_clean_pubkey_hash(&hash);
    }
    ssh_key_free(key);
    return out;
}

void verifyHostKey(ssh_session session, const KnownHostsStore& knownHosts,
                   const std::string& endpoint) {
    switch (ssh_session_is_known_server(session)) {
        case SSH_KNOWN_HOSTS_OK:
            return;
        case SSH_KNOWN_HOSTS_UNKNOWN:
        case SSH_KNOWN_HOSTS_NOT_FOUND: {
            // First contact: trust the key from now on, as OpenSSH's accept-new does.
            char* entry = nullptr;
            if (ssh_session_export_known_hosts_entry(session, &entry) != SSH_OK || !entry) {
                throw SshHostKeyError("Cannot record the host key of " + endpoint + ": " +
                                      sshError(session));
            }
            const std::string line(entry);
            ssh_string_free_char(entry);
            knownHosts.record(line);
            return;
        }
        case SSH_KNOWN_HOSTS_CHANGED:
            throw SshHostKeyError("The host key of " + endpoint + " has changed; it is now " +
                                  fingerprintOf(session) +
                                  ". Refusing to log in. If the change is expected, remove the "
                                  "old entry from " +
                                  knownHosts.path());
        case SSH_KNOWN_HOSTS_OTHER:
            throw SshHostKeyError("The host key of " + endpoint +
                                  " is of another type than the "
                                  "trusted one; it is now " +
                                  fingerprintOf(session) +
                                  ". Refusing to log in. If the change is expected, remove the "
                                  "old entry from " +
                                  knownHosts.path());
        case SSH_KNOWN_HOSTS_ERROR:
        default:
            throw SshHostKeyError("Cannot check the host key of " + endpoint + " against " +
                                  knownHosts.path() + ": " + sshError(session));
    }
}

std::string methodNames(int methods) {
    std::string out;
    auto add = [&](int bit, const char* name) {
        if (methods & bit) {
            if (!out.empty())
                out += ", ";
            out += name;
        }
    };
    add(SSH_AUTH_METHOD_PUBLICKEY, "publickey");
    add(SSH_AUTH_METHOD_PASSWORD, "password");
    add(SSH_AUTH_METHOD_INTERACTIVE, "keyboard-interactive");
    add(SSH_AUTH_METHOD_HOSTBASED, "hostbased");
    add(SSH_AUTH_METHOD_GSSAPI_MIC, "gssapi-with-mic");
    return out.empty() ? "none" : out;
}

std::string seconds(std::chrono::milliseconds timeout) {
    const auto ms = timeout.count();
    if (ms % 1000 == 0)
        return std::to_string(ms / 1000) + " s";
    return std::to_string(ms) + " ms";
}

}  // namespace

ConnectAttempt::ConnectAttempt(std::string endpoint, std::chrono::milliseconds timeout,
                               CancelCheck cancelled)
    : endpoint_(std::move(endpoint)),
      timeout_(timeout),
      deadline_(Clock::now() + timeout),
      cancelled_(std::move(cancelled)) {}

std::chrono::milliseconds ConnectAttempt::check() const {
    if (cancelled_ && cancelled_())
        throw CancelledError();
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
    if (left.count() <= 0) {
        throw SocketError("Connecting to " + endpoint_ + " timed out after " + seconds(timeout_));
    }
    return left;
}

std::chrono::milliseconds ConnectAttempt::slice() const {
    // Short waits: the non-blocking steps cannot say which way the socket must
    // become ready, and the cancel check must be looked at often.
    return std::min(check(), std::chrono::milliseconds(10));
}

bool SshConnection::waitSocket(std::chrono::milliseconds timeout, bool wantWrite,
                               int wakeFd) const {
    pollfd fds[2];
    fds[0] = {ssh_get_fd(session_), static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0)), 0};
    fds[1] = {wakeFd, POLLIN, 0};
    const int n = ::poll(fds, wakeFd >= 0 ? 2 : 1, static_cast<int>(timeout.count()));
    return n > 0 && wakeFd >= 0 && (fds[1].revents & POLLIN);
}

std::string SshConnection::endpointOf(const SftpConfig& config) {
    return config.host() + ":" + std::to_string(config.port());
}

std::string SshConnection::cipher() const {
    const char* name = ssh_get_cipher_out(session_);
    return name ? name : "";
}

std::unique_ptr<SshConnection> SshConnection::open(const SftpConfig& config,
                                                   const KnownHostsStore& knownHosts,
                                                   const SshPrivateKey* key,
                                                   const ConnectAttempt& attempt) {
    initLibssh();
    std::unique_ptr<SshConnection> conn(new SshConnection());
    conn->endpoint_ = endpointOf(config);
    const std::string& endpoint = conn->endpoint_;

    const int fd = connectTcp(config, endpoint, attempt);
    conn->fd_ = fd;
    struct stat st {};
    if (::fstat(fd, &st) == 0)
        conn->fdInode_ = st.st_ino;
    conn->session_ = ssh_new();
    if (conn->session_ == nullptr)
        throw SocketError("Cannot create an SSH session");
    ssh_session s = conn->session_;
    const int noLog = SSH_LOG_NOLOG;
    const int noConfig = 0;
    const unsigned int port = static_cast<unsigned int>(config.port());
    const long timeoutSeconds =
        std::max<long>(1, static_cast<long>(attempt.timeout().count() / 1000));
    socket_t socketFd = fd;
    if (ssh_options_set(s, SSH_OPTIONS_FD, &socketFd) != SSH_OK) {
        throw SocketError("Cannot set up the SSH session: " + sshError(s));
    }
    const bool ok =
        ssh_options_set(s, SSH_OPTIONS_LOG_VERBOSITY, &noLog) == SSH_OK &&
        ssh_options_set(s, SSH_OPTIONS_PROCESS_CONFIG, &noConfig) == SSH_OK &&
        ssh_options_set(s, SSH_OPTIONS_HOST, config.host().c_str()) == SSH_OK &&
        ssh_options_set(s, SSH_OPTIONS_PORT, &port) == SSH_OK &&
        ssh_options_set(s, SSH_OPTIONS_USER, config.username().c_str()) == SSH_OK &&
        ssh_options_set(s, SSH_OPTIONS_KNOWNHOSTS, knownHosts.path().c_str()) == SSH_OK &&
        ssh_options_set(s, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/dev/null") == SSH_OK &&
        ssh_options_set(s, SSH_OPTIONS_TIMEOUT, &timeoutSeconds) == SSH_OK &&
        ssh_options_set(s, SSH_OPTIONS_CIPHERS_C_S, kCiphers) == SSH_OK &&
        ssh_options_set(s, SSH_OPTIONS_CIPHERS_S_C, kCiphers) == SSH_OK;
    if (!ok)
        throw SocketError("Cannot set up the SSH session: " + sshError(s));
    ssh_set_blocking(s, 0);

    // Key exchange.
    for (;;) {
        const int rc = ssh_connect(s);
        if (rc == SSH_OK)
            break;
        if (rc != SSH_AGAIN) {
            throw SocketError("SSH handshake with " + endpoint + " failed: " + sshError(s));
        }
        conn->waitSocket(attempt.slice(), false);
    }

    // Before any credential leaves this machine.
    verifyHostKey(s, knownHosts, endpoint);

    auto authenticate = [&](const std::function<int()>& call) {
        for (;;) {
            const int rc = call();
            if (rc != SSH_AUTH_AGAIN)
                return rc;
            conn->waitSocket(attempt.slice(), false);
        }
    };
    auto failOnError = [&](int rc) {
        if (rc == SSH_AUTH_ERROR) {
            throw SocketError("SSH authentication with " + endpoint + " failed: " + sshError(s));
        }
    };

    int rc = authenticate([&] { return ssh_userauth_none(s, nullptr); });
    failOnError(rc);
    std::string tried;
    if (rc != SSH_AUTH_SUCCESS) {
        int methods = ssh_userauth_list(s, nullptr);
        const int offered = methods;
        if (key != nullptr && (methods & SSH_AUTH_METHOD_PUBLICKEY)) {
            tried = "publickey";
            rc = authenticate([&] { return ssh_userauth_publickey(s, nullptr, key->key()); });
            failOnError(rc);
            if (rc == SSH_AUTH_PARTIAL)
                methods = ssh_userauth_list(s, nullptr);
        }
        if (rc != SSH_AUTH_SUCCESS && config.password() && (methods & SSH_AUTH_METHOD_PASSWORD)) {
            tried += tried.empty() ? "password" : ", password";
            rc = authenticate(
                [&] { return ssh_userauth_password(s, nullptr, config.password()->c_str()); });
            failOnError(rc);
        }
        if (rc != SSH_AUTH_SUCCESS) {
            throw SshAuthError(
                "The server " + endpoint + " refused the login of user '" + config.username() +
                "' (tried: " + (tried.empty() ? std::string("nothing it accepts") : tried) +
                "; it accepts: " + methodNames(offered) + ")");
        }
    }

    conn->channel_ = ssh_channel_new(s);
    if (conn->channel_ == nullptr)
        throw SocketError("Cannot open an SSH channel: " + sshError(s));
    for (;;) {
        rc = ssh_channel_open_session(conn->channel_);
        if (rc == SSH_OK)
            break;
        if (rc != SSH_AGAIN) {
            throw SocketError("The server " + endpoint + " refused a channel: " + sshError(s));
        }
        conn->waitSocket(attempt.slice(), false);
    }
    for (;;) {
        rc = ssh_channel_request_subsystem(conn->channel_, "sftp");
        if (rc == SSH_OK)
            break;
        if (rc != SSH_AGAIN) {
            throw SocketError("The server " + endpoint +
                              " refused the SFTP subsystem: " + sshError(s));
        }
        conn->waitSocket(attempt.slice(), false);
    }
    return conn;
}

SshConnection::~SshConnection() {
    if (channel_ != nullptr) {
        ssh_channel_close(channel_);
        ssh_channel_free(channel_);
    }
    if (session_ != nullptr) {
        ssh_disconnect(session_);
        ssh_free(session_);
    }
    struct stat st {};
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && st.st_ino == fdInode_)
        ::close(fd_);
}

}  // namespace wendlemark
