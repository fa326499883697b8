// The file of trusted host keys (OpenSSH known_hosts format). libssh reads it
// to verify a server; a key goes in only once the user has trusted it, and
// then as the one key of its host and port.
#pragma once

#include <string>
#include <vector>

namespace wendlemark {

class KnownHostsStore {
public:
    explicit KnownHostsStore(std::string path) : path_(std::move(path)) {}

    const std::string& path() const noexcept { return path_; }

    // The SHA-256 fingerprints ("SHA256:...") of the keys stored for a host
    // name as known_hosts writes it ("[host]:port", or the bare host for port
    // 22), in file order. A missing file holds none. Throws FileSystemError.
    std::vector<std::string> fingerprintsFor(const std::string& hostName) const;

    // Makes `entryLine` ("<host name> <type> <base64>") the trusted key of
    // its host name: every stored line for that name goes (a line that also
    // names other hosts goes with it), the other lines stay in their order,
    // and the new line comes last. The file is replaced atomically (a crash
    // leaves the old or the new file, never a torn one), mode 0600, and its
    // folder is created when missing. Throws FileSystemError.
    void trust(const std::string& entryLine) const;

private:
    std::string path_;
};

}  // namespace wendlemark
