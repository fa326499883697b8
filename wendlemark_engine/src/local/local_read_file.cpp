#include "local/local_read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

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

namespace {

// Whole files are hashed through one buffer per thread, kept from file to
// file: a megabyte made afresh for each file costs zeroing it, and where the
// allocator hands blocks of that size out by mapping them, a map, a page
// fault for every 4 KiB written and an unmap per file. Each file starts
// with a small chunk, enough for most files whole; a file that fills it
// doubles the chunk up to the largest, and the buffer grows with it.
constexpr std::size_t kFirstHashChunk = 64 * 1024;
constexpr std::size_t kLargestHashChunk = 1 << 20;
// The buffer begins on a page: the kernel copies the file's pages into it
// several times faster than into a block 16 bytes into a page, where a
// mapped block of the allocator's begins.
constexpr std::size_t kPageBytes = 4096;

struct HashBuffer {
    struct Free {
        void operator()(char* p) const noexcept { std::free(p); }
    };
    std::unique_ptr<char, Free> data;
    std::size_t size = 0;

    char* atLeast(std::size_t wanted) {
        if (size < wanted) {
            data.reset();  // before the larger block is taken, not beside it
            size = 0;
            data.reset(static_cast<char*>(std::aligned_alloc(kPageBytes, wanted)));
            if (!data)
                throw std::bad_alloc();
            size = wanted;
        }
        return data.get();
    }
};

}  // namespace

std::string md5OfFile(const LocalReadFile& file, const std::stop_token& stop) {
    thread_local HashBuffer buffer;
    Md5 md5;
    std::size_t chunk = kFirstHashChunk;
    std::int64_t offset = 0;
    for (;;) {
        throwIfStopped(stop);
        char* data = buffer.atLeast(chunk);
        const std::size_t n = file.readAt(data, chunk, offset);
        if (n == 0)
            break;
        md5.update(data, n);
        offset += static_cast<std::int64_t>(n);
        if (n == chunk)
            chunk = std::min(2 * chunk, kLargestHashChunk);
    }
    return md5.finishHex();
}

}  // namespace wendlemark
