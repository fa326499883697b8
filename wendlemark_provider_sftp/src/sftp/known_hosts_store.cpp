#include "sftp/known_hosts_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>

#include "util/errors.h"

namespace wendlemark {
namespace {

// Providers of several pairings may meet a new host at the same time.
std::mutex& storeMutex() {
    static std::mutex m;
    return m;
}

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

bool holdsLine(const std::string& content, const std::string& line) {
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        if (content.compare(start, end - start, line) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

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

void KnownHostsStore::record(const std::string& entryLine) const {
    std::string line = entryLine;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (line.empty())
        return;

    std::lock_guard lock(storeMutex());
    const std::filesystem::path target(path_);
    if (target.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(target.parent_path(), ec);
        if (ec)
            throwFileSystemError("Cannot create the folder", target.parent_path().string(),
                                 ec.value());
    }
    std::string content = readAll(path_);
    if (holdsLine(content, line))
        return;
    if (!content.empty() && content.back() != '\n')
        content.push_back('\n');
    content += line;
    content.push_back('\n');

    std::string temp = path_ + ".tmp-XXXXXX";
    const int fd = ::mkstemp(temp.data());  // mode 0600
    if (fd < 0)
        throwFileSystemError("Cannot create a temporary file", temp, errno);
    try {
        writeAll(fd, content, temp);
        if (::fsync(fd) != 0)
            throwFileSystemError("Cannot flush the known hosts file", temp, errno);
    } catch (...) {
        ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    if (::close(fd) != 0) {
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
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

}  // namespace wendlemark
