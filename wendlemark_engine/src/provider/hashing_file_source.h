#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "local/local_read_file.h"

namespace wendlemark {

class BackgroundMd5;
class Md5;

// The object handed to a provider's upload: the provider pulls the file's bytes
// through it, and the source hashes them and reports the running byte count on
// the way, so the file is read once per attempt.
class HashingFileSource {
public:
    using ProgressCallback = std::function<void(std::int64_t bytesRead)>;

    // One read of the file from its beginning. Not copyable; one consumer.
    class Reader {
    public:
        Reader(Reader&&) noexcept;
        Reader& operator=(Reader&&) = delete;
        ~Reader();

        // Fills up to `capacity` bytes and returns how many were read; 0 at the
        // end of the file, after which md5() of the source is set. Throws
        // FileSystemError when the file cannot be read, and also when the file
        // turns out longer or shorter than the announced sizeBytes (a file that
        // changes while it is uploaded must not be recorded with a hash of
        // bytes that were never sent).
        // Once the announced size has been read, the next byte is probed at once,
        // so md5() is set as soon as the last announced byte is delivered; a
        // consumer that stops at the announced size (as HTTP clients do) still
        // gets a complete read.
        std::size_t read(char* buffer, std::size_t capacity);

        // Ends the read after the consumer has taken the announced size (needed
        // when nothing was read at all, for an empty file): checks that the file
        // holds no further bytes and sets md5(). Throws like read().
        void finish();

        bool finished() const noexcept { return finished_; }

        std::int64_t bytesRead() const noexcept { return total_; }

    private:
        friend class HashingFileSource;
        Reader(HashingFileSource& source, std::shared_ptr<const LocalReadFile> file);
        void failed();
        void completeAtAnnouncedSize();
        void hash(const char* data, std::size_t size);

        HashingFileSource* source_;
        std::shared_ptr<const LocalReadFile> file_;
        std::int64_t total_ = 0;
        bool finished_ = false;
        // Large files are hashed on a thread of their own, beside the sending;
        // small ones at once (a thread would cost more than it saves).
        std::unique_ptr<Md5> md5_;
        std::unique_ptr<BackgroundMd5> background_;
    };

    // Every read reads this open file from its beginning: what is hashed and
    // sent is what that descriptor holds, whatever happens to its name.
    // LocalFolder::openRead opens it, never through a link.
    HashingFileSource(std::shared_ptr<const LocalReadFile> file, std::string relPath,
                      std::int64_t sizeBytes, ProgressCallback progressCallback = {});
    HashingFileSource(const HashingFileSource&) = delete;
    HashingFileSource& operator=(const HashingFileSource&) = delete;

    // The file's path, for error texts.
    const std::string& file() const noexcept { return file_->path(); }
    const std::string& relPath() const noexcept { return relPath_; }
    std::int64_t sizeBytes() const noexcept { return sizeBytes_; }

    // The MD5 of the bytes of the last complete read, 32 lower-case hex digits;
    // absent before, during and after a read that failed or was not finished.
    const std::optional<std::string>& md5() const noexcept { return md5_; }
    // The bytes the latest read has delivered so far (0 before the first):
    // what an upload that has returned actually sent, whatever size the
    // file had when its transfer was planned.
    std::int64_t bytesRead() const noexcept { return bytesRead_; }

    // Starts a new read from the beginning; clears md5().
    Reader openRead();

private:
    std::shared_ptr<const LocalReadFile> file_;
    std::string relPath_;
    std::int64_t sizeBytes_;
    ProgressCallback progress_;
    std::optional<std::string> md5_;
    std::int64_t bytesRead_ = 0;
};

}  // namespace wendlemark
