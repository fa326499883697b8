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
int connectTcp(const std::string& host, int portNumber, const std::string& endpoint,
               const ConnectAttempt& attempt) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(portNumber);
    if (portNumber < 1 || portNumber > 65535) {
        throw SocketError("Cannot connect to " + endpoint + ": the port must be 1 to 65535");
    }
    const int gai = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
    if (gai != 0) {
        throw SocketError("Failed host lookup: '" + host + "' (" + ::gai_strerror(gai) + ")");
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

// The key the server showed, as the user compares it and as the store
// would record it.
struct ServerKey {
    std::string type;
    std::string fingerprint;
    std::string entryLine;
};

ServerKey serverKeyOf(ssh_session session, const std::string& endpoint) {
    ssh_key key = nullptr;
    if (ssh_get_server_publickey(session, &key) != SSH_OK || key == nullptr)
        throw SshHostKeyError("The server " + endpoint + " showed no host key");
    ServerKey out;
    const char* type = ssh_key_type_to_char(ssh_key_type(key));
    out.type = type ? type : "unknown";
    unsigned char* hash = nullptr;
    size_t hashLen = 0;
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &hashLen) == 0) {
        if (char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, hashLen)) {
            out.fingerprint = text;
            ssh_string_free_char(text);
        }
        ssh_clean_pubkey_hash(&hash);
    }
    ssh_key_free(key);
    char* entry = nullptr;
    if (ssh_session_export_known_hosts_entry(session, &entry) == SSH_OK && entry != nullptr) {
        out.entryLine = entry;
        ssh_string_free_char(entry);
    }
    if (out.fingerprint.empty() || out.entryLine.empty())
        throw SshHostKeyError("Cannot read the host key of " + endpoint + ": " + sshError(session));
    return out;
}

// Before any credential: the stored key must be the server's, or the user
// must just have confirmed the key the server shows. An unknown or changed
// key is never taken silently.
void verifyHostKey(ssh_session session, const HostKeyTrust& trust, const std::string& endpoint) {
    const ssh_known_hosts_e state = ssh_session_is_known_server(session);
    if (state == SSH_KNOWN_HOSTS_OK)
        return;
    if (state == SSH_KNOWN_HOSTS_ERROR) {
        throw SshHostKeyError("Cannot check the host key of " + endpoint + " against " +
                              trust.store.path() + ": " + sshError(session));
    }
    const ServerKey shown = serverKeyOf(session, endpoint);
    if (trust.acceptedSha256 && *trust.acceptedSha256 == shown.fingerprint) {
        trust.store.trust(shown.entryLine);  // throw FileSystemError
        return;
    }
    HostKeyRefusal refusal{HostKeyProblem::unknown, endpoint, shown.type, shown.fingerprint, {}};
    if (state == SSH_KNOWN_HOSTS_CHANGED || state == SSH_KNOWN_HOSTS_OTHER) {
        refusal.problem = HostKeyProblem::changed;
        refusal.storedFingerprints =
            trust.store.fingerprintsFor(shown.entryLine.substr(0, shown.entryLine.find(' ')));
    }
    throw SshHostKeyError(std::move(refusal));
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

std::unique_ptr<SshConnection> SshConnection::handshake(const std::string& host, int port,
                                                        const std::string& username,
                                                        const HostKeyTrust& trust,
                                                        const ConnectAttempt& attempt) {
    initLibssh();
    std::unique_ptr<SshConnection> conn(new SshConnection());
    conn->endpoint_ = host + ":" + std::to_string(port);
    const std::string& endpoint = conn->endpoint_;

    const int fd = connectTcp(host, port, endpoint, attempt);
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
    const unsigned int sshPort = static_cast<unsigned int>(port);
    const long timeoutSeconds =
        std::max<long>(1, static_cast<long>(attempt.timeout().count() / 1000));
    socket_t socketFd = fd;
    if (ssh_options_set(s, SSH_OPTIONS_FD, &socketFd) != SSH_OK) {
        throw SocketError("Cannot set up the SSH session: " + sshError(s));
    }
    const bool ok =
        ssh_options_set(s, SSH_OPTIONS_LOG_VERBOSITY, &noLog) == SSH_OK &&
        ssh_options_set(s, SSH_OPTIONS_PROCESS_CONFIG, &noConfig) == SSH_OK &&
        ssh_options_set(s, SSH_OPTIONS_HOST, host.c_str()) == SSH_OK &&
        ssh_options_set(s, SSH_OPTIONS_PORT, &sshPort) == SSH_OK &&
        (username.empty() || ssh_options_set(s, SSH_OPTIONS_USER, username.c_str()) == SSH_OK) &&
        ssh_options_set(s, SSH_OPTIONS_KNOWNHOSTS, trust.store.path().c_str()) == SSH_OK &&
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
    verifyHostKey(s, trust, endpoint);
    return conn;
}

void SshConnection::checkHostKey(const std::string& host, int port, const HostKeyTrust& trust,
                                 const ConnectAttempt& attempt) {
    handshake(host, port, std::string(), trust, attempt);
}

std::unique_ptr<SshConnection> SshConnection::open(const SftpConfig& config,
                                                   const HostKeyTrust& trust,
                                                   const SshPrivateKey* key,
                                                   const ConnectAttempt& attempt) {
    std::unique_ptr<SshConnection> conn =
        handshake(config.host(), config.port(), config.username(), trust, attempt);
    ssh_session s = conn->session_;
    const std::string& endpoint = conn->endpoint_;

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
