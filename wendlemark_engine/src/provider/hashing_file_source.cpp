/*
 * Feeds a file's bytes to an upload while hashing them and counting progress. The source holds the
 * open file and the results; openRead() resets those and hands out a Reader, which writes the hash
 * and byte count back through a pointer, so the source must outlive its readers. A hash is
 * published only once exactly the announced size was read and a probe found nothing after it; an
 * error in read() or finish() clears it.
 */
#include "provider/hashing_file_source.h"

#include "util/background_md5.h"
#include "util/errors.h"
#include "util/md5.h"

namespace wendlemark {

namespace {

// From this size on, a read hashes on a second thread.
constexpr std::int64_t kBackgroundHashBytes = 4 * 1024 * 1024;

}  // namespace

HashingFileSource::HashingFileSource(std::shared_ptr<const LocalReadFile> file, std::string relPath,
                                     std::int64_t sizeBytes, ProgressCallback progressCallback)
    : file_(std::move(file)),
      relPath_(std::move(relPath)),
      sizeBytes_(sizeBytes),
      progress_(std::move(progressCallback)) {}

HashingFileSource::Reader HashingFileSource::openRead() {
    md5_.reset();
    bytesRead_ = 0;
    return Reader(*this, file_);
}

HashingFileSource::Reader::Reader(HashingFileSource& source,
                                  std::shared_ptr<const LocalReadFile> file)
    : source_(&source), file_(std::move(file)) {
    // Exactly one hasher exists per reader, and hash() and completeAtAnnouncedSize() choose by
    // testing background_. A file of exactly 4194304 bytes already takes the background one.
    if (source.sizeBytes_ >= kBackgroundHashBytes)
        background_ = std::make_unique<BackgroundMd5>();
    else
        md5_ = std::make_unique<Md5>();
}

HashingFileSource::Reader::Reader(Reader&& other) noexcept
    : source_(other.source_),
      file_(std::move(other.file_)),
      total_(other.total_),
      finished_(other.finished_),
      md5_(std::move(other.md5_)),
      background_(std::move(other.background_)) {
    // The moved-from reader has lost its file and hasher, so it must count as finished: read()
    // then returns 0 before touching either.
    other.finished_ = true;
}

// Defined here because the header only forward-declares Md5 and BackgroundMd5, and unique_ptr
// needs the complete types to delete them.
HashingFileSource::Reader::~Reader() = default;

void HashingFileSource::Reader::failed() {
    finished_ = true;
    source_->md5_.reset();
}

// Called when exactly the announced number of bytes has been read: the file
// must end here.
void HashingFileSource::Reader::completeAtAnnouncedSize() {
    const std::string& path = source_->file();
    char probe;
    if (file_->readAt(&probe, 1, total_) != 0) {
        throw FileSystemError("File grew while it was read (announced " +
                                  std::to_string(source_->sizeBytes_) + " bytes)",
                              path, 0);
    }
    finished_ = true;
    source_->md5_ = background_ ? background_->finishHex() : md5_->finishHex();
}

void HashingFileSource::Reader::hash(const char* data, std::size_t size) {
    if (background_)
        background_->update(data, size);
    else
        md5_->update(data, size);
}

std::size_t HashingFileSource::Reader::read(char* buffer, std::size_t capacity) {
    if (finished_ || capacity == 0)
        return 0;
    const std::string& path = source_->file();
    const std::int64_t announced = source_->sizeBytes_;
    try {
        // Reached with an announced size of 0; for larger files the read that delivers the last
        // byte completes below and sets finished_.
        if (total_ == announced) {
            completeAtAnnouncedSize();
            return 0;
        }
        const auto remaining = static_cast<std::uint64_t>(announced - total_);
        // Never hands out bytes past the announced size: with 10 announced, 8 read and a capacity
        // of 4, it asks for 2, then probes offset 10.
        if (capacity > remaining)
            capacity = static_cast<std::size_t>(remaining);
        const std::size_t n = file_->readAt(buffer, capacity, total_);
        if (n == 0) {
            throw FileSystemError("File shrank while it was read (announced " +
                                      std::to_string(announced) + " bytes, read " +
                                      std::to_string(total_) + ")",
                                  path, 0);
        }
        total_ += static_cast<std::int64_t>(n);
        source_->bytesRead_ = total_;
        hash(buffer, n);
        if (total_ == announced)
            completeAtAnnouncedSize();
        // Runs after the hash may have been set; a callback that throws still lands in the catch,
        // which clears it again.
        if (source_->progress_)
            source_->progress_(total_);
        return n;
    } catch (...) {
        failed();
        throw;
    }
}

void HashingFileSource::Reader::finish() {
    // After a complete read this does nothing; after a failed one the missing hash turns into an
    // error.
    if (finished_) {
        if (!source_->md5_)
            throw StateError("The read of " + source_->relPath_ + " did not complete");
        return;
    }
    try {
        if (total_ != source_->sizeBytes_) {
            throw FileSystemError("Upload ended before the whole file was read (announced " +
                                      std::to_string(source_->sizeBytes_) + " bytes, read " +
                                      std::to_string(total_) + ")",
                                  source_->file(), 0);
        }
        completeAtAnnouncedSize();
    } catch (...) {
        failed();
        throw;
    }
}

}  // namespace wendlemark
