// The remote provider on an SSH server through SFTP. One SSH connection and
// one SFTP channel per provider, opened on first use and kept until close();
// transfers from several threads share it. A listing of many folders opens
// a few more connections of its own for as long as it reads (list()).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include "provider/folder_creation_gate.h"
#include "provider/remote_provider.h"
#include "sftp/known_hosts_store.h"
#include "sftp/sftp_config.h"
#include "sftp/sftp_packet.h"

namespace wendlemark {

class SftpClient;

class SftpProvider final : public RemoteProvider {
public:
    struct Options {
        // Connecting (TCP, key exchange, login, channel) gives up after this long.
        std::chrono::milliseconds connectTimeout{30000};
        // A request fails as a network error when the server sent nothing for this long.
        std::chrono::milliseconds idleTimeout{60000};
        std::chrono::milliseconds keepAliveInterval{10000};
        // Use the server's posix-rename@openssh.com when it has it; tests turn
        // it off to exercise the replacement that servers without it need.
        bool usePosixRename = true;
        // The SHA-256 fingerprint ("SHA256:...") of a host key the user has
        // confirmed for this server: when the server shows it, it becomes the
        // stored key of the host and port (also in place of a changed one).
        // Without it only a stored key is taken.
        std::optional<std::string> acceptedHostKeySha256;
    };

    // `knownHostsPath`: the file of trusted host keys. A server whose key it
    // does not hold is refused (SshHostKeyError, before any credential is
    // sent) unless the options name that key as confirmed.
    SftpProvider(SftpConfig config, std::string knownHostsPath);
    SftpProvider(SftpConfig config, std::string knownHostsPath, Options options);
    ~SftpProvider() override;

    void ensureLayoutVersion(int version, std::stop_token stop) override;
    // Leaves out the provider's own temporary files. Where a replacement was
    // cut short between its two renames (a server without posix-rename), the
    // file moved aside goes back to its name first and is listed there. Once
    // more folders wait than one connection keeps in flight, up to three
    // more connections (closed again at the end) read folders beside the
    // provider's own; one that cannot connect is done without.
    std::vector<RemoteEntry> list(std::stop_token stop) override;
    ProviderCapabilities capabilities() const override { return {}; }
    bool isTransientError(const std::exception& error) const override;
    // The entry's token comes from the attributes of the open file after the
    // write. Some servers report those differently from their folder
    // listings (a second off, rounded the other way), so a recorded upload
    // takes its token from listFolder() instead.
    RemoteEntry upload(HashingFileSource& source, std::stop_token stop) override;
    bool uploadReturnsListedToken() const override { return false; }
    // Every lane's transfers share the one connection, and a small file's
    // upload is three round trips of waiting (open; writes, fstat and close;
    // rename): a second transfer per lane sends its requests meanwhile. The
    // bytes in flight stay bounded by the connection's write window.
    int transfersPerLane() const override { return 2; }
    std::vector<RemoteEntry> listFolder(const std::string& folder, std::stop_token stop) override;
    void openDownload(const std::string& relPath, const ByteSink& sink,
                      std::stop_token stop) override;
    // Reads ahead no further than the listed size needs (a small file is one
    // read and the one that finds its end), and with the full window once
    // the file turns out longer.
    void openDownloadOfSize(const std::string& relPath, std::int64_t listedSize,
                            const ByteSink& sink, std::stop_token stop) override;
    void deleteFile(const std::string& relPath, std::stop_token stop) override;
    // A stat of the path: "no such file" and anything but a regular file are no file.
    std::optional<RemoteEntry> entryAt(const std::string& relPath, std::stop_token stop) override;
    // The files of uploads that never finished, beside the files they stood
    // for (sftp_temporary_name.h), as the last listing found them; without
    // one, it lists first. A file moved aside whose own name is still free
    // is never one of them: the listing moves it back.
    std::vector<std::string> removeStaleTemporaryFiles(
        std::chrono::system_clock::time_point olderThan, std::stop_token stop) override;

    // Connects and checks that the base path is a directory. Throws the
    // connection's errors unchanged, or StateError
    // "Cannot open <basePath> on <host>: <server's message>" or
    // "<basePath> is not a directory".
    void testConnection(std::stop_token stop = {}) override;

    // Connects to `host` and `port` only to check the server's host key as a
    // provider would (a confirmed key goes into the store) and disconnects:
    // no user name or credential is sent. Throws SshHostKeyError,
    // SocketError, FileSystemError, CancelledError.
    static void checkHostKey(const std::string& host, int port, const std::string& knownHostsPath,
                             std::optional<std::string> acceptedHostKeySha256,
                             std::chrono::milliseconds timeout, std::stop_token stop = {});

    // Ends the connection and forgets the known directories; the next
    // operation would connect afresh.
    void close() noexcept override;

    const SftpConfig& config() const noexcept { return config_; }
    // The cipher of the open connection; empty when there is none.
    std::string cipher() const;
    // The requests of one message type (sftp_protocol::kRead, kStat, ...)
    // sent on the open connection so far; 0 when there is none.
    std::uint64_t requestsSent(std::uint8_t type) const;
    // The SSH connections this provider opened so far, a listing's own
    // extra ones included.
    std::uint64_t connectionsOpened() const { return connectionsOpened_.load(); }

private:
    std::shared_ptr<SftpClient> sftp(std::stop_token stop);
    std::shared_ptr<SftpClient> connect(std::stop_token stop);
    void ensureDirectory(SftpClient& client, const std::string& absolutePath, std::stop_token stop);
    void ensureAncestors(SftpClient& client, const std::string& relPath, std::stop_token stop);
    static bool holds(SftpClient& client, const std::string& path, std::string_view content,
                      std::stop_token stop);
    static void readFolder(
        SftpClient& client, const std::string& path, std::stop_token stop,
        const std::function<void(const std::string& name, const SftpAttributes&)>& visit);
    // The provider's own file in a listed folder (sftp_temporary_name.h).
    struct OwnTemporary {
        std::string relPath;
        std::string of;         // the name it stands for, in the same folder
        bool replaced = false;  // a target moved aside, not an upload's bytes
        SftpAttributes attributes;
        bool keep = false;  // never stale: moved back, or its target is unknown
    };
    struct ListingWalk;
    void readFolders(SftpClient& client, ListingWalk& walk, std::stop_token stop);
    void restoreReplaced(SftpClient& client, std::vector<OwnTemporary>& temporaries,
                         std::vector<RemoteEntry>& entries, std::stop_token stop);
    // Writes the source's bytes to `path` from offset 0 and answers the open
    // file's attributes; a failure removes the file when asked to.
    SftpAttributes writeFile(SftpClient& client, const std::string& path, HashingFileSource& source,
                             bool removeOnFailure, std::stop_token stop);
    // Gives `temp` the name `target`, replacing the file there. False when no
    // rename can reach the target on this server (the temporary file is
    // removed then); other failures throw, also after removing it.
    bool moveIntoPlace(SftpClient& client, const std::string& temp, const std::string& target,
                       std::stop_token stop);
    // The same with plain version 3 renames, which refuse an existing target.
    bool swapInto(SftpClient& client, const std::string& temp, const std::string& target,
                  std::stop_token stop);
    static void forget(SftpClient& client, const std::string& temp);
    void download(const std::string& relPath, std::optional<std::int64_t> listedSize,
                  const ByteSink& sink, std::stop_token stop);

    SftpConfig config_;
    KnownHostsStore knownHosts_;
    Options options_;

    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    std::shared_ptr<SftpClient> client_;
    bool connecting_ = false;
    std::uint64_t attempt_ = 0;
    std::exception_ptr attemptError_;  // of attempt number attempt_
    // Authentication and host-key failures end the provider: logging in again
    // and again would lock real accounts.
    std::exception_ptr finalError_;
    std::atomic<bool> closing_{false};
    std::atomic<std::uint64_t> connectionsOpened_{0};

    // Directories known to exist or being made, by absolute path.
    FolderCreationGate knownDirs_;

    std::mutex temporariesMutex_;
    // Found by the last listing; none before the first.
    std::optional<std::vector<OwnTemporary>> listedTemporaries_;
};

}  // namespace wendlemark
