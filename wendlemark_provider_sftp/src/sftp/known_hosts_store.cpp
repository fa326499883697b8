/*
 * Reads and rewrites a known_hosts file for one host name at a time. Both public methods take the
 * same process-wide lock, read the file whole, cut it into lines and let libssh decide which lines
 * belong to the host. The lookup hashes the matching keys, while storing a key drops the matching
 * lines and adds the new one. The new content goes to a temporary file that is flushed and then
 * renamed over the old one, and that order is what keeps the file whole after a crash.
 */
#include "sftp/known_hosts_store.h"

#include <fcntl.h>
#include <libssh/libssh.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>
#include <vector>

#include "util/errors.h"

namespace wendlemark {
namespace {

// Providers of several pairings may meet a new host at the same time.
std::mutex& storeMutex() {
    // One mutex serves all store objects, because two of them may name the same file.
    static std::mutex m;
    return m;
}

// Only a file that does not exist counts as empty. Any other failure throws; otherwise trust()
// would take an unreadable file for an empty one and replace it, losing its keys.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (errno == ENOENT)
            return {};
        throwFileSystemError("Cannot read the known hosts file", path, errno);
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A final newline adds no empty line: "a\nb" and "a\nb\n" both give two lines. Blank lines in
// between are kept, so a rewrite preserves them.
std::vector<std::string> linesOf(const std::string& content) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        lines.push_back(content.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The key of a line when it is an entry for `hostName` (libssh's own
// matching, hashed names included); null otherwise.
struct EntryKey {
    ssh_knownhosts_entry* entry = nullptr;
    // The entry is released on each way out of the loop body. Pass this object by reference only,
    // since a copy would free the same entry twice.
    ~EntryKey() { ssh_knownhosts_entry_free(entry); }
};

// False covers lines for other hosts as well as lines libssh cannot parse. The lookup skips those,
// and trust() copies them unchanged.
bool isEntryFor(const std::string& hostName, const std::string& line, EntryKey& out) {
    return ssh_known_hosts_parse_line(hostName.c_str(), line.c_str(), &out.entry) == SSH_OK &&
           out.entry != nullptr && out.entry->publickey != nullptr;
}

// Gives an empty string when the key cannot be hashed. libssh allocates both the hash and the
// text, and each has its own release function.
std::string sha256Of(ssh_key key) {
    unsigned char* hash = nullptr;
    size_t length = 0;
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) != 0)
        return {};
    std::string out;
    if (char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length)) {
        out = text;
        ssh_string_free_char(text);
    }
    ssh_clean_pubkey_hash(&hash);
    return out;
}

// write() may take only part of the data, so the loop continues from the bytes already done. An
// interrupted call is simply repeated.
void writeAll(int fd, const std::string& data, const std::string& path) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwFileSystemError("Cannot write the known hosts file", path, errno);
        }
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

std::vector<std::string> KnownHostsStore::fingerprintsFor(const std::string& hostName) const {
    std::lock_guard lock(storeMutex());
    std::vector<std::string> out;
    for (const std::string& line : linesOf(readAll(path_))) {
        EntryKey key;
        if (isEntryFor(hostName, line, key)) {
            std::string fingerprint = sha256Of(key.entry->publickey);
            if (!fingerprint.empty())
                out.push_back(std::move(fingerprint));
        }
    }
    return out;
}

void KnownHostsStore::trust(const std::string& entryLine) const {
    std::string line = entryLine;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    // With no space in the line, the host name is the whole line. Such an entry has no key and is
    // ignored without an error, before the file is touched.
    const std::string hostName = line.substr(0, line.find(' '));
    if (line.empty() || hostName.empty() || hostName.size() == line.size())
        return;

    // Held from the read to the rename: if two threads read the same old content, the later rename
    // would drop the key the other one added.
    std::lock_guard lock(storeMutex());
    const std::filesystem::path target(path_);
    if (target.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(target.parent_path(), ec);
        if (ec)
            throwFileSystemError("Cannot create the folder", target.parent_path().string(),
                                 ec.value());
    }
    std::string content;
    for (const std::string& kept : linesOf(readAll(path_))) {
        EntryKey key;
        if (isEntryFor(hostName, kept, key))
            continue;
        content += kept;
        content.push_back('\n');
    }
    content += line;
    content.push_back('\n');

    // The temporary file lies beside the target because rename() replaces atomically only within
    // one file system. mkstemp() writes the final name into this string, which the later calls
    // use.
    std::string temp = path_ + ".tmp-XXXXXX";
    const int fd = ::mkstemp(temp.data());  // mode 0600
    if (fd < 0)
        throwFileSystemError("Cannot create a temporary file", temp, errno);
    try {
        // The data must be on disk before the rename; otherwise a crash could leave the new name
        // pointing to incomplete content.
        writeAll(fd, content, temp);
        if (::fsync(fd) != 0)
            throwFileSystemError("Cannot flush the known hosts file", temp, errno);
    } catch (...) {
        ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    if (::close(fd) != 0) {
        // Saved first, because unlink() may overwrite errno.
        const int err = errno;
        ::unlink(temp.c_str());
        throwFileSystemError("Cannot close the known hosts file", temp, err);
    }
    if (::rename(temp.c_str(), path_.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        throwFileSystemError("Cannot replace the known hosts file", path_, err);
    }
    // Make the rename itself durable.
    const std::string dir = target.has_parent_path() ? target.parent_path().string() : ".";
    // A failure here is ignored: the new file is already in place.
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

}  // namespace wendlemark
