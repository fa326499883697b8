#include "local/local_read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "util/errors.h"
#include "util/md5.h"

namespace wendlemark {

LocalFileFacts factsOf(const struct stat& st) {
    return LocalFileFacts{static_cast<std::int64_t>(st.st_size),
                          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000 +
                              static_cast<std::int64_t>(st.st_mtim.tv_nsec) / 1000};
}

LocalReadFile LocalReadFile::adopt(int fd, std::string displayPath) {
    // Only regular files have contents to hash: a FIFO with a writer attached
    // would block the read for as long as the writer likes, and a device may
    // never end.
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        throwFileSystemError("Cannot open file", displayPath, err);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw FileSystemError("Not a regular file", displayPath, 0);
    }
    // Reads of regular files ignore O_NONBLOCK; switch it off to be plain.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK) != 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return LocalReadFile(fd, std::move(displayPath));
}

LocalReadFile::LocalReadFile(LocalReadFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

LocalReadFile::~LocalReadFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

LocalFileFacts LocalReadFile::facts() const {
    struct stat st;
    if (::fstat(fd_, &st) != 0)
        throwFileSystemError("Cannot read file status", path_, errno);
    return factsOf(st);
}

std::size_t LocalReadFile::readAt(char* buffer, std::size_t capacity, std::int64_t offset) const {
    ssize_t n;
    do {
        n = ::pread(fd_, buffer, capacity, static_cast<off_t>(offset));
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        throwFileSystemError("Cannot read file", path_, errno);
    return static_cast<std::size_t>(n);
}

std::string md5OfFile(const LocalReadFile& file, const std::stop_token& stop) {
    Md5 md5;
    std::vector<char> buffer(1 << 20);
    std::int64_t offset = 0;
    for (;;) {
        throwIfStopped(stop);
        const std::size_t n = file.readAt(buffer.data(), buffer.size(), offset);
        if (n == 0)
            break;
        md5.update(buffer.data(), n);
        offset += static_cast<std::int64_t>(n);
    }
    return md5.finishHex();
}

}  // namespace wendlemark
