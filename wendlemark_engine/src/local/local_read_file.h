#pragma once

#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <string>

struct stat;

namespace wendlemark {

// Size and modification time of a local file, as the index records them.
struct LocalFileFacts {
    std::int64_t size = 0;
    std::int64_t modifiedMicros = 0;
};

// The facts of a file status, the time in whole microseconds: the one place
// where the local disk's times become the index's.
LocalFileFacts factsOf(const struct stat& st);

// A regular file open for reading, owning its descriptor; LocalFolder opens
// it (never through a link). Reads go to an explicit offset, so several reads
// of the one open file (an upload that is sent again) never disturb each
// other, and whatever is hashed and sent is exactly what this descriptor
// holds, whatever happens to the name since.
class LocalReadFile {
public:
    // Takes over `fd`, checking that it is a regular file (the descriptor is
    // closed when it is not). `displayPath` names the file in error texts.
    // Throws FileSystemError.
    static LocalReadFile adopt(int fd, std::string displayPath);

    LocalReadFile(LocalReadFile&& other) noexcept;
    LocalReadFile& operator=(LocalReadFile&&) = delete;
    LocalReadFile(const LocalReadFile&) = delete;
    LocalReadFile& operator=(const LocalReadFile&) = delete;
    ~LocalReadFile();

    const std::string& path() const noexcept { return path_; }

    // The facts of the open file. Throws FileSystemError.
    LocalFileFacts facts() const;
    // Up to `capacity` bytes from `offset`; 0 at the end. Throws FileSystemError.
    std::size_t readAt(char* buffer, std::size_t capacity, std::int64_t offset) const;

private:
    LocalReadFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

    int fd_;
    std::string path_;
};

// The MD5 of an open file's whole content, read from its beginning, as 32
// lower-case hex digits. Gives up between chunks (CancelledError) once stop
// is requested, so that a run hashing a large file still stops promptly.
// Throws FileSystemError.
std::string md5OfFile(const LocalReadFile& file, const std::stop_token& stop = {});

}  // namespace wendlemark
