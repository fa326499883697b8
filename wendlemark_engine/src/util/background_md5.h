// MD5 of a stream of chunks, computed on a thread of its own so that the
// hashing of a large upload overlaps with sending it: the upload then costs
// the longer of the two rather than their sum.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace wendlemark {

class Md5;

class BackgroundMd5 {
public:
    BackgroundMd5();
    // Stops the hashing thread, dropping chunks not hashed yet.
    ~BackgroundMd5();
    BackgroundMd5(const BackgroundMd5&) = delete;
    BackgroundMd5& operator=(const BackgroundMd5&) = delete;

    // Copies the chunk for the hashing thread; waits while two chunks are
    // still waiting, so a caller faster than the hash is held back rather
    // than buffering the file.
    void update(const char* data, std::size_t size);
    // Waits for every chunk given and answers the digest (32 lower-case hex
    // digits). No update afterwards.
    std::string finishHex();

private:
    void run();

    std::unique_ptr<Md5> md5_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<char>> waiting_;
    std::vector<std::vector<char>> spare_;
    bool hashing_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace wendlemark
