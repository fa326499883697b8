#pragma once

#include <cstddef>
#include <cstdint>

#include "http/http_request.h"
#include "provider/hashing_file_source.h"

namespace wendlemark {

// The request body of an upload: the bytes come only through one read of the
// source, which hashes them and reports progress on the way. A request that
// is sent again needs a new body (a new read from the beginning).
class SourceBody final : public HttpBody {
public:
    // Starts the read. Throws FileSystemError.
    explicit SourceBody(HashingFileSource& source)
        : reader_(source.openRead()), size_(source.sizeBytes()) {}

    std::int64_t size() const override { return size_; }
    std::size_t read(char* buffer, std::size_t capacity) override {
        return reader_.read(buffer, capacity);  // throw FileSystemError
    }

    // Completes the read once the server took the announced size (an empty
    // file is never read at all), checking that the file ended there and
    // setting the source's MD5. Throws FileSystemError.
    void finish() { reader_.finish(); }

private:
    HashingFileSource::Reader reader_;
    std::int64_t size_;
};

}  // namespace wendlemark
