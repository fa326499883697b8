#include "provider/hashing_file_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "util/errors.h"
#include "util/md5.h"

namespace wendlemark {
namespace {

int openForReading(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throwFileSystemError("Cannot open file", path, errno);
    // Only regular files have contents to hash: a FIFO with a writer attached
    // would block the read for as long as the writer likes, and a device may
    // never end.
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        throwFileSystemError("Cannot open file", path, err);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw FileSystemError("Not a regular file", path, 0);
    }
    // O_NONBLOCK only keeps a FIFO that slipped in from hanging the open; reads
    // of regular files are unaffected, but switch it off again to be plain.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

std::size_t readSome(int fd, char* buffer, std::size_t capacity, const std::string& path) {
    ssize_t n;
    do {
        n = ::read(fd, buffer, capacity);
    } while (n < 0 && errno == EINTR);
    if (n < 0) throwFileSystemError("Cannot read file", path, errno);
    return static_cast<std::size_t>(n);
}

}  // namespace

HashingFileSource::HashingFileSource(std::string filePath, std::string relPath,
                                     std::int64_t sizeBytes, ProgressCallback progressCallback)
    : file_(std::move(filePath)),
      relPath_(std::move(relPath)),
      sizeBytes_(sizeBytes),
      progress_(std::move(progressCallback)) {}

HashingFileSource::Reader HashingFileSource::openRead() {
    md5_.reset();
    const int fd = openForReading(file_);
    return Reader(*this, fd);
}

HashingFileSource::Reader::Reader(HashingFileSource& source, int fd)
    : source_(&source), fd_(fd), md5_(std::make_unique<Md5>()) {}

HashingFileSource::Reader::Reader(Reader&& other) noexcept
    : source_(other.source_),
      fd_(other.fd_),
      total_(other.total_),
      finished_(other.finished_),
      md5_(std::move(other.md5_)) {
    other.fd_ = -1;
    other.finished_ = true;
}

HashingFileSource::Reader::~Reader() {
    if (fd_ >= 0) ::close(fd_);
}

void HashingFileSource::Reader::failed() {
    finished_ = true;
    source_->md5_.reset();
}

// Called when exactly the announced number of bytes has been read: the file
// must end here.
void HashingFileSource::Reader::completeAtAnnouncedSize() {
    const std::string& path = source_->file_;
    char probe;
    if (readSome(fd_, &probe, 1, path) != 0) {
        throw FileSystemError("File grew while it was read (announced " +
                                  std::to_string(source_->sizeBytes_) + " bytes)",
                              path, 0);
    }
    finished_ = true;
    source_->md5_ = md5_->finishHex();
}

std::size_t HashingFileSource::Reader::read(char* buffer, std::size_t capacity) {
    if (finished_ || capacity == 0) return 0;
    const std::string& path = source_->file_;
    const std::int64_t announced = source_->sizeBytes_;
    try {
        if (total_ == announced) {
            completeAtAnnouncedSize();
            return 0;
        }
        const auto remaining = static_cast<std::uint64_t>(announced - total_);
        if (capacity > remaining) capacity = static_cast<std::size_t>(remaining);
        const std::size_t n = readSome(fd_, buffer, capacity, path);
        if (n == 0) {
            throw FileSystemError("File shrank while it was read (announced " +
                                      std::to_string(announced) + " bytes, read " +
                                      std::to_string(total_) + ")",
                                  path, 0);
        }
        total_ += static_cast<std::int64_t>(n);
        md5_->update(buffer, n);
        if (total_ == announced) completeAtAnnouncedSize();
        if (source_->progress_) source_->progress_(total_);
        return n;
    } catch (...) {
        failed();
        throw;
    }
}

void HashingFileSource::Reader::finish() {
    if (finished_) {
        if (!source_->md5_) throw StateError("The read of " + source_->relPath_ + " did not complete");
        return;
    }
    try {
        if (total_ != source_->sizeBytes_) {
            throw FileSystemError("Upload ended before the whole file was read (announced " +
                                      std::to_string(source_->sizeBytes_) + " bytes, read " +
                                      std::to_string(total_) + ")",
                                  source_->file_, 0);
        }
        completeAtAnnouncedSize();
    } catch (...) {
        failed();
        throw;
    }
}

std::string md5OfFile(const std::string& path) { return md5OfFile(path, std::stop_token{}); }

std::string md5OfFile(const std::string& path, const std::stop_token& stop) {
    if (stop.stop_requested()) throw CancelledError();
    const int fd = openForReading(path);
    Md5 md5;
    std::vector<char> buffer(1 << 20);
    try {
        for (;;) {
            if (stop.stop_requested()) throw CancelledError();
            const std::size_t n = readSome(fd, buffer.data(), buffer.size(), path);
            if (n == 0) break;
            md5.update(buffer.data(), n);
        }
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    return md5.finishHex();
}

}  // namespace wendlemark
