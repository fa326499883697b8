// The file of trusted host keys (OpenSSH known_hosts format). libssh reads it
// to verify a server; keys seen for the first time are added here, as
// OpenSSH's accept-new does.
#pragma once

#include <string>

namespace wendlemark {

class KnownHostsStore {
public:
    explicit KnownHostsStore(std::string path) : path_(std::move(path)) {}

    const std::string& path() const noexcept { return path_; }

    // Adds one line unless the file already holds it. The file is replaced
    // atomically (a crash leaves the old or the new file, never a torn one) and
    // its folder is created when missing. Throws FileSystemError.
    void record(const std::string& entryLine) const;

private:
    std::string path_;
};

}  // namespace wendlemark
